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

# Gives TARGET its own precompiled headers (HEADERS is a list variable's name). They are not
# shared between targets: GCC refuses them where a definition or a code-model flag differs, and
# ccache makes the repeats cheap.
function(vantorix_precompile target)
  if(NOT VANTORIX_PCH)
    return()
  endif()
  cmake_parse_arguments(arg "" "HEADERS" "" ${ARGN})
  target_precompile_headers(${target} PRIVATE ${${arg_HEADERS}})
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

# Definitions whose values are paths of this checkout or build (NAME=VALUE each) differ between
# clones: given to a whole target they would make every object of it, and its precompiled
# headers, differ too, and ccache could reuse none of them in another clone. Each goes only to
# the sources of TARGET that name it, themselves or in a local header they include; a source is
# read again (and the build configured again) when it changes.
function(vantorix_path_definitions target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(target_dir ${target} SOURCE_DIR)
  foreach(src IN LISTS sources)
    if(src MATCHES "^\\$<")
      continue()  # a generated source
    endif()
    if(NOT IS_ABSOLUTE "${src}")
      set(src "${target_dir}/${src}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${src}")
    file(READ "${src}" text)
    get_filename_component(dir "${src}" DIRECTORY)
    string(REGEX MATCHALL "#include \"[^\"]+\"" includes "${text}")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "#include \"([^\"]+)\"" "\\1" header "${line}")
      foreach(base "${dir}" "${PROJECT_SOURCE_DIR}/tests")
        if(EXISTS "${base}/${header}")
          set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${base}/${header}")
          file(READ "${base}/${header}" header_text)
          string(APPEND text "${header_text}")
          break()
        endif()
      endforeach()
    endforeach()
    set(used "")
    foreach(definition IN LISTS ARGN)
      string(REGEX MATCH "^[A-Za-z0-9_]+" name "${definition}")
      string(FIND "${text}" "${name}" at)
      if(NOT at EQUAL -1)
        list(APPEND used "${definition}")
      endif()
    endforeach()
    if(used)
      set_property(SOURCE "${src}" TARGET_DIRECTORY ${target} APPEND PROPERTY
                   COMPILE_DEFINITIONS ${used})
    endif()
  endforeach()
endfunction()
