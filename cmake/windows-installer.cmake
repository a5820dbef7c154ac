include(${CMAKE_CURRENT_LIST_DIR}/windows-resources.cmake)

# The per-user installer of the Windows agent, built with NSIS's makensis when it is installed
# (scripts/install-deps windows brings it).
find_program(MAKENSIS makensis)
if(NOT MAKENSIS)
  message(STATUS "makensis not found: no Windows installer")
  return()
endif()
set(VANTORIX_INSTALLER ${PROJECT_BINARY_DIR}/vantorix-agent-${PROJECT_VERSION}-setup.exe)
set(nsi ${PROJECT_SOURCE_DIR}/packaging/windows/vantorix.nsi)
add_custom_command(
  OUTPUT ${VANTORIX_INSTALLER}
  COMMAND ${MAKENSIS} -V2 -DAGENT_EXE=$<TARGET_FILE:vantorix-agent>
          -DPROTOCOL_EXE=$<TARGET_FILE:vantorix-protocol> -DVERSION=${PROJECT_VERSION}
          -DOUT_FILE=${VANTORIX_INSTALLER} ${nsi}
  DEPENDS ${nsi} vantorix-agent vantorix-protocol
  COMMENT "Building the Windows installer"
  VERBATIM)
add_custom_target(windows-installer ALL DEPENDS ${VANTORIX_INSTALLER})
