# The fuzz target of the Linux rename: a listed name of arbitrary bytes renamed over a real
# temporary folder, the whole tree checked after every run.
tarvane_fuzz_target(posix_rename_fuzz SOURCES posix_rename_fuzz.cpp LIBRARIES tarvane_posix)
# The fuzz target of the window over a real temporary tree: searches, replaces and add-extension
# runs on the Linux file layer, folders swapped under them, the whole tree checked after each run.
tarvane_fuzz_target(tree_fuzz SOURCES tree_fuzz.cpp
                    LIBRARIES tarvane_model_program tarvane_posix)
# The walk those targets compare trees with, tested over real folders in the regression tests.
if(NOT TARVANE_FUZZ_STANDALONE)
  target_sources(fuzz_regression_tests PRIVATE RealFolderTest.cpp)
endif()
