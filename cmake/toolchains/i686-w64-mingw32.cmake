# Cross-compiles the 32-bit Windows program with mingw-w64 (the posix-threads variant, which
# Debian ships as i686-w64-mingw32-g++-posix), linked statically into one executable.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TARVANE_MINGW i686-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${TARVANE_MINGW}-g++-posix ${TARVANE_MINGW}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${TARVANE_MINGW}-gcc-posix ${TARVANE_MINGW}-gcc REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${TARVANE_MINGW}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${TARVANE_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
