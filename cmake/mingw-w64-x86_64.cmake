# Cross-builds the Windows agent with Debian's mingw-w64 (posix thread model: the win32 model has
# no std::thread). Libraries built by scripts/build-windows-deps live under VANTORIX_WIN_DEPS.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR ${triple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${triple}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT VANTORIX_WIN_DEPS)
  set(VANTORIX_WIN_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build/windows-deps/prefix")
endif()
get_filename_component(VANTORIX_WIN_DEPS "${VANTORIX_WIN_DEPS}" ABSOLUTE)
set(VANTORIX_WIN_DEPS "${VANTORIX_WIN_DEPS}" CACHE PATH "Prefix of the libraries built for mingw")

set(CMAKE_FIND_ROOT_PATH /usr/${triple} "${VANTORIX_WIN_DEPS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows 10 API level, no min/max macros, one self-contained executable.
# localtime_r and friends, as the shared code uses them.
set(CMAKE_C_FLAGS_INIT
    "-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00 -DNOMINMAX -DWIN32_LEAN_AND_MEAN -D_POSIX_THREAD_SAFE_FUNCTIONS=200112L")
# GCC 12 reports a false -Wrestrict inside std::string's operator+ for this target (GCC bug
# 105329); the Linux build keeps the warning.
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT} -Wno-restrict")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# -O2, as the Linux release build.
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-O2 -DNDEBUG")

# Tests built for Windows run under wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine CACHE STRING "")
