# Run by cpack after it made the archives (CPACK_POST_BUILD_SCRIPTS): SHA256SUMS in the folder
# the archives are delivered to, in the form `sha256sum -c SHA256SUMS` reads, so a school can
# check what it downloaded. cpack runs this before it copies the archives there (unchanged) from
# its working folder, so the sums are taken from the working copies. The browser client package
# that the build packed is copied there too, with its line.
set(release_files ${CPACK_PACKAGE_FILES})
if(CPACK_VANTORIX_CLIENT_TARBALL)
  if(NOT EXISTS "${CPACK_VANTORIX_CLIENT_TARBALL}")
    message(FATAL_ERROR "the client package ${CPACK_VANTORIX_CLIENT_TARBALL} was not built "
                        "(cmake --build <build folder> --target client-package)")
  endif()
  file(COPY "${CPACK_VANTORIX_CLIENT_TARBALL}" DESTINATION "${CPACK_PACKAGE_DIRECTORY}")
  list(APPEND release_files "${CPACK_VANTORIX_CLIENT_TARBALL}")
endif()
set(lines "")
foreach(file IN LISTS release_files)
  get_filename_component(name "${file}" NAME)
  file(SHA256 "${file}" hash)
  string(APPEND lines "${hash}  ${name}\n")
endforeach()
if(lines)
  file(WRITE "${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS" "${lines}")
  message(STATUS "checksums written to ${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS")
endif()
