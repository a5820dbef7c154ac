# The macOS application bundle, assembled as a folder and a zip by
# packaging/macos/make_app_bundle.py: `cmake --build <build folder> --target macos-bundle`
# writes macos/Vantorix Agent.app and macos/vantorix-agent-<version>-macOS.zip from this
# build's Info.plist and programs. A build on a Mac packs Mach-O programs that are then signed
# and notarised there (docs/deployment.md); the macOS personality built on Linux packs its own
# programs, which shows the bundle's layout and Info.plist but runs on no Mac.
include(${CMAKE_CURRENT_LIST_DIR}/desktop-icons.cmake)
find_package(Python3 COMPONENTS Interpreter)
# Written by src/CMakeLists.txt in every macOS-personality build.
set(info_plist ${PROJECT_BINARY_DIR}/macos/Info.plist)
if(NOT Python3_FOUND)
  return()
endif()
set(bundle_programs $<TARGET_FILE:vantorix-agent>)
foreach(program vantorix-tray vantorix-protocol)
  if(TARGET ${program})
    list(APPEND bundle_programs $<TARGET_FILE:${program}>)
  endif()
endforeach()
set(VANTORIX_MACOS_ZIP ${PROJECT_BINARY_DIR}/macos/vantorix-agent-${PROJECT_VERSION}-macOS.zip)
add_custom_target(macos-bundle
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/packaging/macos/make_app_bundle.py
          ${PROJECT_BINARY_DIR}/macos ${PROJECT_VERSION} ${info_plist}
          "${vantorix_icon_prefix}" ${bundle_programs}
  COMMENT "Assembling the macOS application bundle"
  VERBATIM)
if(vantorix_icon_prefix)
  add_dependencies(macos-bundle desktop-icons)
endif()
