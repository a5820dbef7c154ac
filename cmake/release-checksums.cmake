# Run by cpack after it made the archives (CPACK_POST_BUILD_SCRIPTS): SHA256SUMS in the folder
# the archives are delivered to, in the form `sha256sum -c SHA256SUMS` reads, so a school can
# check what it downloaded. cpack runs this before it copies the archives there (unchanged) from
# its working folder, so the sums are taken from the working copies.
set(lines "")
foreach(file IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${file}" NAME)
  file(SHA256 "${file}" hash)
  string(APPEND lines "${hash}  ${name}\n")
endforeach()
if(lines)
  file(WRITE "${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS" "${lines}")
  message(STATUS "checksums written to ${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS")
endif()
