# The shield as the desktop's icon (vantorix_icon_prefix-<size>.png, target desktop-icons), drawn
# by the icon writer that also makes the Windows icon. It needs zlib, which the test and Windows
# package lists bring; the agent-only build goes without (vantorix_icon_prefix stays empty).
set(vantorix_icon_prefix "")
if(VANTORIX_BUILD_TESTS)
  find_package(ZLIB REQUIRED)
  set(icon_src ${PROJECT_SOURCE_DIR}/src/tray)
  add_executable(vantorix-icon-writer EXCLUDE_FROM_ALL
                 ${icon_src}/icon_writer/icon_writer_main.cpp ${icon_src}/icon_writer/ico_file.cpp
                 ${icon_src}/common/shield_image.cpp)
  target_include_directories(vantorix-icon-writer PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(vantorix-icon-writer PRIVATE vantorix_flags ZLIB::ZLIB)
  set(icon_dir ${PROJECT_BINARY_DIR}/icons)
  set(vantorix_icon_prefix ${icon_dir}/vantorix-agent)
  set(vantorix_icon_files "")
  foreach(size 16 32 48 256)
    list(APPEND vantorix_icon_files ${vantorix_icon_prefix}-${size}.png)
  endforeach()
  add_custom_command(
    OUTPUT ${vantorix_icon_files}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
    COMMAND vantorix-icon-writer ${icon_dir}/vantorix-agent.ico ${vantorix_icon_prefix}
    DEPENDS vantorix-icon-writer
    COMMENT "Drawing the shield icon"
    VERBATIM)
  add_custom_target(desktop-icons ALL DEPENDS ${vantorix_icon_files})
endif()
