# The Linux release archive: `cpack` in a build folder makes vantorix-agent-<version>-Linux.tar.gz
# with the executables, the README and the licence notices of the libraries linked in. The agent
# writes its log and exam_data.json beside its executable, so the archive is unpacked into a
# folder of the user's own, not into system folders; or `./install-user` in it installs it for
# the user under ~/.local (packaging/linux/install-user).
set(vantorix_programs vantorix-agent)
foreach(program vantorix-protocol vantorix-tray)
  if(TARGET ${program})
    list(APPEND vantorix_programs ${program})
  endif()
endforeach()
install(TARGETS ${vantorix_programs} RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/INSTALL.txt
        DESTINATION .)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/linux/install-user DESTINATION .)

include(${CMAKE_CURRENT_LIST_DIR}/desktop-icons.cmake)
if(vantorix_icon_prefix)
  install(FILES ${vantorix_icon_files} DESTINATION icons)
endif()

# The Debian package (packaging/linux/make-deb): `cmake --build <build folder> --target
# deb-package` writes deb/vantorix-agent_<version>_<arch>.deb. Version 2.1.N, N the build number.
set(VANTORIX_BUILD_NUMBER 0 CACHE STRING "Build number: the last part of the package versions")
set(VANTORIX_DEB_VERSION
    ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${VANTORIX_BUILD_NUMBER})
if(TARGET vantorix-protocol AND TARGET vantorix-tray)
  set(deb_icon_depends "")
  if(vantorix_icon_prefix)
    set(deb_icon_depends desktop-icons)
  endif()
  add_custom_target(deb-package
    COMMAND ${PROJECT_SOURCE_DIR}/packaging/linux/make-deb ${PROJECT_BINARY_DIR}/deb
            ${VANTORIX_DEB_VERSION} $<TARGET_FILE:vantorix-agent>
            $<TARGET_FILE:vantorix-protocol> $<TARGET_FILE:vantorix-tray> ${vantorix_icon_prefix}
    COMMENT "Building the Debian package"
    VERBATIM)
  add_dependencies(deb-package vantorix-agent vantorix-protocol vantorix-tray ${deb_icon_depends})
endif()

# Debian's copyright files of the libraries compiled or linked in (the header-only ones are
# compiled in). A notice missing on the build machine is reported here, and the archive test
# fails on the archive that lacks it.
set(vantorix_notices
    "re2=libre2-9" "libsodium=libsodium23" "lz4=liblz4-1" "boost=libboost1.74-dev"
    "nlohmann-json=nlohmann-json3-dev")
if(VANTORIX_WITH_DESKTOP)
  list(APPEND vantorix_notices "qt6-base=libqt6core6" "cli11=libcli11-dev")
endif()
foreach(entry ${vantorix_notices})
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 package)
  set(notice /usr/share/doc/${package}/copyright)
  if(NOT EXISTS ${notice})
    message(WARNING "licence notice ${notice} not found (package ${package})")
  else()
    install(FILES ${notice} DESTINATION licenses RENAME ${name}.txt)
  endif()
endforeach()

set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_NAME vantorix-agent)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME vantorix-agent-${PROJECT_VERSION}-Linux)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/release-checksums.cmake)
# The client package, copied beside the archive by the same script (empty: none was configured).
set(CPACK_VANTORIX_CLIENT_TARBALL "${VANTORIX_CLIENT_TARBALL}")
include(CPack)
