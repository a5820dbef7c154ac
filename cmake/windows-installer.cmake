include(${CMAKE_CURRENT_LIST_DIR}/windows-resources.cmake)

# The Windows agent's packages, each built when its tool is installed (scripts/install-deps
# windows brings both): the per-user set-up program made by NSIS's makensis, and the Windows
# Installer package made by msitools' wixl that schools deploy with Intune or group policy.
# Both pack the same two programs, signed with the certificate that VANTORIX_SIGN_PFX names
# (see scripts/sign); each package is signed in turn, and SHA256SUMS is written last.
find_program(MAKENSIS makensis)
find_program(WIXL wixl)
if(NOT MAKENSIS)
  message(STATUS "makensis not found: no Windows set-up program")
endif()
if(NOT WIXL)
  message(STATUS "wixl not found: no Windows Installer package")
endif()
if(NOT MAKENSIS AND NOT WIXL)
  return()
endif()
set(VANTORIX_SIGN_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/sign)
set(packed ${PROJECT_BINARY_DIR}/windows/packed)
set(packed_programs ${packed}/vantorix-agent.exe ${packed}/vantorix-protocol.exe)
add_custom_command(
  OUTPUT ${packed_programs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${packed}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vantorix-agent> $<TARGET_FILE:vantorix-protocol>
          ${packed}
  COMMAND ${VANTORIX_SIGN_SCRIPT} ${packed_programs}
  DEPENDS ${VANTORIX_SIGN_SCRIPT} vantorix-agent vantorix-protocol
  COMMENT "Copying (and signing) the programs to pack"
  VERBATIM)

set(release_names "")
set(release_files "")
if(MAKENSIS)
  # The set-up program: its uninstaller as makensis writes it, and the set-up program itself.
  set(VANTORIX_INSTALLER ${PROJECT_BINARY_DIR}/vantorix-agent-${PROJECT_VERSION}-setup.exe)
  set(nsi ${PROJECT_SOURCE_DIR}/packaging/windows/vantorix.nsi)
  # The makensis command, also run by the signing test with its own certificate.
  set(VANTORIX_MAKENSIS_ARGS
      -V2 -DAGENT_EXE=${packed}/vantorix-agent.exe -DPROTOCOL_EXE=${packed}/vantorix-protocol.exe
      -DVERSION=${PROJECT_VERSION} -DFILE_VERSION=${VANTORIX_FILE_VERSION}
      -DICON_FILE=${VANTORIX_ICON_FILE} -DSIGN=${VANTORIX_SIGN_SCRIPT}
      "-DCOPYRIGHT=${VANTORIX_COPYRIGHT}")
  add_custom_command(
    OUTPUT ${VANTORIX_INSTALLER}
    COMMAND ${MAKENSIS} ${VANTORIX_MAKENSIS_ARGS} -DOUT_FILE=${VANTORIX_INSTALLER} ${nsi}
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    DEPENDS ${nsi} ${VANTORIX_SIGN_SCRIPT} ${VANTORIX_ICON_FILE} ${packed_programs}
    COMMENT "Building the Windows set-up program"
    VERBATIM)
  list(APPEND release_names vantorix-agent-${PROJECT_VERSION}-setup.exe)
  list(APPEND release_files ${VANTORIX_INSTALLER})
endif()

if(WIXL)
  # Windows Installer compares only the first three parts of a version: the build number is the
  # third one here (2.1.N), so that a package of a later build upgrades one of an earlier build.
  set(VANTORIX_MSI_VERSION
      ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${VANTORIX_BUILD_NUMBER})
  set(VANTORIX_MSI ${PROJECT_BINARY_DIR}/vantorix-agent-${VANTORIX_MSI_VERSION}.msi)
  set(VANTORIX_WXS ${PROJECT_SOURCE_DIR}/packaging/windows/vantorix.wxs)
  # The wixl command without its version and output, also run by the package's test to make a
  # later build. wixl takes no absolute file names and finds files from the folder it runs in
  # (VANTORIX_WIXL_DIR): the packed programs' folder, with the icon named relative to it.
  file(RELATIVE_PATH icon_name ${packed} ${VANTORIX_ICON_FILE})
  set(VANTORIX_WIXL_DIR ${packed})
  set(VANTORIX_WIXL_ARGS
      -a x64 -D AgentExe=vantorix-agent.exe -D ProtocolExe=vantorix-protocol.exe
      -D IconFile=${icon_name})
  add_custom_command(
    OUTPUT ${VANTORIX_MSI}
    COMMAND ${WIXL} ${VANTORIX_WIXL_ARGS} -D Version=${VANTORIX_MSI_VERSION} -o ${VANTORIX_MSI}
            ${VANTORIX_WXS}
    COMMAND ${VANTORIX_SIGN_SCRIPT} --quiet ${VANTORIX_MSI}
    WORKING_DIRECTORY ${VANTORIX_WIXL_DIR}
    DEPENDS ${VANTORIX_WXS} ${VANTORIX_SIGN_SCRIPT} ${VANTORIX_ICON_FILE} ${packed_programs}
    COMMENT "Building the Windows Installer package"
    VERBATIM)
  list(APPEND release_names vantorix-agent-${VANTORIX_MSI_VERSION}.msi)
  list(APPEND release_files ${VANTORIX_MSI})
endif()

set(client_tarball_name "")
set(client_tarball_target "")
if(VANTORIX_CLIENT_TARBALL)
  get_filename_component(client_tarball_name ${VANTORIX_CLIENT_TARBALL} NAME)
  set(client_tarball_target client-package ${VANTORIX_CLIENT_TARBALL})
endif()
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/SHA256SUMS
  # Written after the packages are signed: the sums are of the files that are published. The
  # browser client package, packed beside them, has its line too.
  COMMAND ${CMAKE_COMMAND} -E sha256sum ${release_names} ${client_tarball_name} > SHA256SUMS
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  DEPENDS ${release_files} ${client_tarball_target}
  COMMENT "Writing SHA256SUMS"
  VERBATIM)
add_custom_target(windows-installer ALL DEPENDS ${release_files} ${PROJECT_BINARY_DIR}/SHA256SUMS)
