include(${CMAKE_CURRENT_LIST_DIR}/windows-resources.cmake)

# The per-user installer of the Windows agent, built with NSIS's makensis when it is installed
# (scripts/install-deps windows brings it).
find_program(MAKENSIS makensis)
if(NOT MAKENSIS)
  message(STATUS "makensis not found: no Windows installer")
  return()
endif()
# Signed with the certificate that VANTORIX_SIGN_PFX names when the installer is built (see
# scripts/sign): the two programs as copies packed into it, its uninstaller as makensis writes
# it, and the installer itself. Without a certificate the build says "unsigned" once.
set(VANTORIX_INSTALLER ${PROJECT_BINARY_DIR}/vantorix-agent-${PROJECT_VERSION}-setup.exe)
set(VANTORIX_SIGN_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/sign)
set(nsi ${PROJECT_SOURCE_DIR}/packaging/windows/vantorix.nsi)
set(packed ${PROJECT_BINARY_DIR}/windows/packed)
# The makensis command, also run by the signing test with its own certificate.
set(VANTORIX_MAKENSIS_ARGS
    -V2 -DAGENT_EXE=${packed}/vantorix-agent.exe -DPROTOCOL_EXE=${packed}/vantorix-protocol.exe
    -DVERSION=${PROJECT_VERSION} -DFILE_VERSION=${VANTORIX_FILE_VERSION}
    -DICON_FILE=${VANTORIX_ICON_FILE} -DSIGN=${VANTORIX_SIGN_SCRIPT}
    "-DCOPYRIGHT=${VANTORIX_COPYRIGHT}")
set(client_tarball_name "")
set(client_tarball_target "")
if(VANTORIX_CLIENT_TARBALL)
  get_filename_component(client_tarball_name ${VANTORIX_CLIENT_TARBALL} NAME)
  set(client_tarball_target client-package ${VANTORIX_CLIENT_TARBALL})
endif()
add_custom_command(
  OUTPUT ${VANTORIX_INSTALLER} ${PROJECT_BINARY_DIR}/SHA256SUMS
  COMMAND ${CMAKE_COMMAND} -E make_directory ${packed}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vantorix-agent> $<TARGET_FILE:vantorix-protocol>
          ${packed}
  COMMAND ${VANTORIX_SIGN_SCRIPT} ${packed}/vantorix-agent.exe ${packed}/vantorix-protocol.exe
  COMMAND ${MAKENSIS} ${VANTORIX_MAKENSIS_ARGS} -DOUT_FILE=${VANTORIX_INSTALLER} ${nsi}
  # Written after the installer is signed: the sums are of the file that is published.
  # The browser client package, packed beside it, has its line too.
  COMMAND ${CMAKE_COMMAND} -E sha256sum vantorix-agent-${PROJECT_VERSION}-setup.exe
          ${client_tarball_name} > SHA256SUMS
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  DEPENDS ${nsi} ${VANTORIX_SIGN_SCRIPT} ${VANTORIX_ICON_FILE} vantorix-agent vantorix-protocol
          ${client_tarball_target}
  COMMENT "Building the Windows installer"
  VERBATIM)
add_custom_target(windows-installer ALL DEPENDS ${VANTORIX_INSTALLER})
