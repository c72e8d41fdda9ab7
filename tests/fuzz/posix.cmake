# The libFuzzer target of the Linux rename, built from the project's sources directly so that
# every file it runs is instrumented. Clang only: posix_rename_fuzz CORPUS_DIR [libFuzzer flags].
set(TARVANE_POSIX_RENAME_FUZZ_SOURCES
  ${PROJECT_SOURCE_DIR}/tests/fuzz/posix_rename_fuzz.cpp
  ${PROJECT_SOURCE_DIR}/base/Text.cpp
  ${PROJECT_SOURCE_DIR}/base/Failure.cpp
  ${PROJECT_SOURCE_DIR}/base/InPlace.cpp
  ${PROJECT_SOURCE_DIR}/platform/posix/Files.cpp
  ${PROJECT_SOURCE_DIR}/platform/posix/Rename.cpp
)
set(TARVANE_POSIX_RENAME_FUZZ_CORPUS ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/posix_rename)

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND NOT WIN32)
  add_executable(posix_rename_fuzz ${TARVANE_POSIX_RENAME_FUZZ_SOURCES})
  target_include_directories(posix_rename_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(posix_rename_fuzz PRIVATE
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(posix_rename_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
endif()
