# Run by cpack after it made the archives (CPACK_POST_BUILD_SCRIPTS): SHA256SUMS beside them, in
# the form `sha256sum -c SHA256SUMS` reads, so a school can check what it downloaded.
set(lines "")
set(folder "")
foreach(file IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(folder "${file}" DIRECTORY)
  get_filename_component(name "${file}" NAME)
  file(SHA256 "${file}" hash)
  string(APPEND lines "${hash}  ${name}\n")
endforeach()
if(folder)
  file(WRITE "${folder}/SHA256SUMS" "${lines}")
  message(STATUS "checksums written to ${folder}/SHA256SUMS")
endif()
