# What keeps a build from doing the same work twice: ccache, shared by every variant and every
# checkout on the machine, and precompiled headers for the heavy headers almost every file reads.

# Objects are keyed by paths relative to the checkout, so a fresh clone in another folder (as CI
# makes) reuses what the previous build of the same sources compiled. The working directory is
# left out of the key too; a cached object's debug information may then name the other clone's
# build folder, which no test reads.
option(VANTORIX_CCACHE "Compile through ccache when it is installed" ON)
find_program(VANTORIX_CCACHE_PROGRAM ccache)
if(VANTORIX_CCACHE AND VANTORIX_CCACHE_PROGRAM)
  set(launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=true
               CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
               ${VANTORIX_CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()

option(VANTORIX_PCH "Precompile the heavy headers (JSON, GoogleTest, the standard library)" ON)
# clang writes a time stamp into a precompiled header, which would make every ccache lookup miss.
if(VANTORIX_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_options(vantorix_flags INTERFACE -Xclang -fno-pch-timestamp)
endif()

# The standard headers and the JSON library, included by nearly every file of the library.
set(VANTORIX_PCH_HEADERS
    <algorithm> <chrono> <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional>
    <stdexcept> <string> <string_view> <thread> <vector> <nlohmann/json.hpp>)
# The tests add GoogleTest and GoogleMock.
set(VANTORIX_TEST_PCH_HEADERS ${VANTORIX_PCH_HEADERS} <gmock/gmock.h> <gtest/gtest.h>)

# Gives TARGET its own precompiled headers (HEADERS is a list variable's name), or, with
# REUSE_FROM, those of a target built with the same flags.
function(vantorix_precompile target)
  if(NOT VANTORIX_PCH)
    return()
  endif()
  cmake_parse_arguments(arg "" "HEADERS;REUSE_FROM" "" ${ARGN})
  if(arg_REUSE_FROM)
    set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${arg_REUSE_FROM})
  else()
    target_precompile_headers(${target} PRIVATE ${${arg_HEADERS}})
  endif()
endfunction()

# mold links the large sanitizer-instrumented test programs several times faster than the default
# linker; the cross-build keeps its own (mold does not write Windows executables).
option(VANTORIX_MOLD "Link with mold when it is installed" ON)
find_program(VANTORIX_MOLD_PROGRAM ld.mold)
if(VANTORIX_MOLD AND VANTORIX_MOLD_PROGRAM AND NOT CMAKE_CROSSCOMPILING)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=mold VANTORIX_LINKER_MOLD)
  if(VANTORIX_LINKER_MOLD)
    target_link_options(vantorix_flags INTERFACE -fuse-ld=mold)
  endif()
endif()
