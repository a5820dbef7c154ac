# Libraries of the Windows cross-build. Header-only ones are Debian's own -dev packages, reached
# through a folder of symlinks (mingw never searches /usr/include, and adding it would pull in
# glibc's headers); RE2, libsodium and LZ4 are the static builds of scripts/build-windows-deps.
set(shim "${CMAKE_BINARY_DIR}/debian-headers")
file(MAKE_DIRECTORY "${shim}")
foreach(dir boost nlohmann CLI)
  if(NOT EXISTS "${shim}/${dir}")
    file(CREATE_LINK "/usr/include/${dir}" "${shim}/${dir}" SYMBOLIC)
  endif()
endforeach()

foreach(name Boost::headers nlohmann_json::nlohmann_json CLI11::CLI11)
  add_library(${name} INTERFACE IMPORTED)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${shim}")
endforeach()

foreach(lib RE2 SODIUM LZ4)
  string(TOLOWER ${lib} file)
  set(path "${VANTORIX_WIN_DEPS}/lib/lib${file}.a")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "${path} is missing: run scripts/build-windows-deps first")
  endif()
  add_library(PkgConfig::${lib} STATIC IMPORTED)
  set_target_properties(PkgConfig::${lib} PROPERTIES
    IMPORTED_LOCATION "${path}"
    INTERFACE_INCLUDE_DIRECTORIES "${VANTORIX_WIN_DEPS}/include")
endforeach()
