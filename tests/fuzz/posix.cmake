# The fuzz target of the Linux rename: a listed name of arbitrary bytes renamed over a real
# temporary folder, the whole tree checked after every run.
tarvane_fuzz_target(posix_rename_fuzz SOURCES posix_rename_fuzz.cpp LIBRARIES tarvane_posix)
