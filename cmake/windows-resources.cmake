# The Windows executables' resources: version information, the application manifest and the
# shield icon. The icon is drawn at build time by a small program built for the build machine
# (an ExternalProject with the host compiler): running a Windows tool under wine during the
# build would need a wine prefix, and a first wine start makes one in the builder's home.
include(ExternalProject)

# 2.1 -> 2.1.0; VANTORIX_BUILD_NUMBER, the fourth part, numbers builds of one version.
set(VANTORIX_BUILD_NUMBER 0 CACHE STRING "Fourth part of the Windows file version")
set(version_parts ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR})
if(PROJECT_VERSION_PATCH STREQUAL "")
  list(APPEND version_parts 0)
else()
  list(APPEND version_parts ${PROJECT_VERSION_PATCH})
endif()
list(JOIN version_parts "." product_version)
list(APPEND version_parts ${VANTORIX_BUILD_NUMBER})
list(JOIN version_parts "." version_dots)
list(JOIN version_parts "," version_commas)
set(VANTORIX_PRODUCT_VERSION ${product_version})
set(VANTORIX_FILE_VERSION ${version_dots})

set(writer_dir ${PROJECT_BINARY_DIR}/icon-writer)
set(writer ${writer_dir}/vantorix-icon-writer)
find_program(HOST_CXX NAMES c++ g++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
ExternalProject_Add(icon_writer
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/src/tray/icon_writer
  BINARY_DIR ${writer_dir}
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${HOST_CXX} -DCMAKE_BUILD_TYPE=Release
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${writer})

set(VANTORIX_ICON_FILE ${PROJECT_BINARY_DIR}/windows/vantorix.ico)
add_custom_command(
  OUTPUT ${VANTORIX_ICON_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/windows
  COMMAND ${writer} ${VANTORIX_ICON_FILE}
  DEPENDS ${writer} icon_writer
  COMMENT "Drawing the shield icon"
  VERBATIM)

# A fixed text, not the build date, so that the same source builds the same resources.
set(VANTORIX_COPYRIGHT "Copyright (C) 2026 Vantorix" CACHE STRING "LegalCopyright of the Windows programs")
set(copyright "${VANTORIX_COPYRIGHT}")
# Compiled by windres into a COFF object linked into the program: the targets live in src/, and
# a resource language enabled here would not reach them.
set(resource_objects "")
foreach(program vantorix-agent vantorix-protocol)
  if(program STREQUAL "vantorix-agent")
    set(file_description "Vantorix Agent")
  else()
    set(file_description "Vantorix Agent URL scheme registration")
  endif()
  set(manifest_file ${PROJECT_BINARY_DIR}/windows/${program}.manifest)
  set(rc_file ${PROJECT_BINARY_DIR}/windows/${program}.rc)
  set(res_object ${PROJECT_BINARY_DIR}/windows/${program}.res.o)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.manifest.in ${manifest_file}
                 @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${rc_file} @ONLY)
  add_custom_command(
    OUTPUT ${res_object}
    COMMAND ${CMAKE_RC_COMPILER} -O coff -i ${rc_file} -o ${res_object}
    DEPENDS ${rc_file} ${manifest_file} ${VANTORIX_ICON_FILE}
    COMMENT "Compiling the resources of ${program}"
    VERBATIM)
  list(APPEND resource_objects ${res_object})
  target_link_options(${program} PRIVATE ${res_object})
  set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${res_object})
endforeach()
add_custom_target(windows_resources DEPENDS ${resource_objects})
foreach(program vantorix-agent vantorix-protocol)
  add_dependencies(${program} windows_resources)
endforeach()
