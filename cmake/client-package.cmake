# The browser client package as exam sites install it: `npm pack` of clients/js makes
# vantorix-agent-client-<version>.tgz in the build folder, published beside the agent's release
# files (the Linux archive, the Windows installer) with its line in their SHA256SUMS. Packing
# builds the client with its own tools (`npm ci --prefix clients/js` installs them, from the
# lock file); without them or without npm the release carries no client, and this says so.
set(VANTORIX_CLIENT_TARBALL "")
set(client_dir ${PROJECT_SOURCE_DIR}/clients/js)
find_program(NPM_EXECUTABLE npm)
if(NOT NPM_EXECUTABLE OR NOT EXISTS ${client_dir}/node_modules/typescript/bin/tsc)
  message(STATUS "npm or the client's build tools (npm ci --prefix clients/js) not found: "
                 "no client package beside the release files")
  return()
endif()
file(READ ${client_dir}/package.json client_manifest)
string(JSON client_version GET "${client_manifest}" version)
set(VANTORIX_CLIENT_TARBALL ${PROJECT_BINARY_DIR}/vantorix-agent-client-${client_version}.tgz)
file(GLOB client_sources CONFIGURE_DEPENDS ${client_dir}/src/*.ts ${client_dir}/scripts/*.mjs)
add_custom_command(
  OUTPUT ${VANTORIX_CLIENT_TARBALL}
  # prepack builds the package (types generated from the API document, then compiled).
  COMMAND ${NPM_EXECUTABLE} pack --silent --pack-destination ${PROJECT_BINARY_DIR}
  WORKING_DIRECTORY ${client_dir}
  DEPENDS ${client_sources} ${client_dir}/package.json ${client_dir}/package-lock.json
          ${client_dir}/tsconfig.json ${client_dir}/README.md ${client_dir}/LICENSE
          ${PROJECT_SOURCE_DIR}/docs/api.yaml
  COMMENT "Packing the browser client package"
  VERBATIM)
add_custom_target(client-package ALL DEPENDS ${VANTORIX_CLIENT_TARBALL})
