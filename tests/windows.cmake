# Tests of the Windows build. The unit tests that need no POSIX facility are built for Windows
# and run under wine (the toolchain's CMAKE_CROSSCOMPILING_EMULATOR); the agent .exe is started
# under wine and driven from Linux over HTTP by wine/agent_under_wine.py. Everything uses the
# wine prefix that WINEPREFIX names when ctest runs (the test command makes one per run).

# GoogleTest from Debian's source package, compiled for Windows.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_CURRENT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(windows_unit_tests
  config/detection_tables_test.cpp
  config/ai_native_editors_test.cpp
  core/json_text_test.cpp
  core/security_test.cpp
  core/state_test.cpp
  rules/browser_automation_rule_test.cpp
  rules/clipboard_rules_test.cpp
  rules/hidden_window_rule_test.cpp
  rules/integrity_rule_test.cpp
  rules/site_rules_test.cpp
  monitoring/processes_test.cpp
  persistence/short_browser_test.cpp
  platforms/windows_backend_test.cpp
  platforms/windows_clipboard_test.cpp
  platforms/windows_command_line_test.cpp
  platforms/windows_environment_test.cpp
  platforms/windows_hidden_window_test.cpp
  platforms/windows_integrity_test.cpp
  platforms/windows_utf16_text_test.cpp
  platforms/windows_window_scan_test.cpp
  server/http_request_test.cpp
  tray/shield_image_test.cpp
  wine/hidden_window_real_test.cpp
  wine/win32_real_test.cpp
  wine/win32_tray_test.cpp)
add_executable(test_windows_unit ${windows_unit_tests} support/captured_log.cpp
                                 support/fake_win32_api.cpp)
target_include_directories(test_windows_unit PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(test_windows_unit PRIVATE vantorix gmock_main)
vantorix_precompile(test_windows_unit HEADERS VANTORIX_TEST_PCH_HEADERS)
vantorix_test_paths(test_windows_unit)

set(wine_env "WINEDEBUG=-all")
add_test(NAME test_windows_unit COMMAND test_windows_unit)
set_tests_properties(test_windows_unit PROPERTIES LABELS "windows;unit" TIMEOUT 600
                                                  ENVIRONMENT "${wine_env}")

add_executable(wine_helper wine/wine_helper.cpp)
target_link_libraries(wine_helper PRIVATE vantorix_flags version)
target_link_options(wine_helper PRIVATE -municode)

find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_test(NAME windows_agent_under_wine
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/wine/agent_under_wine.py
                   $<TARGET_FILE:vantorix-agent> $<TARGET_FILE:vantorix-protocol>
                   $<TARGET_FILE:wine_helper>)
  set_tests_properties(windows_agent_under_wine PROPERTIES
    LABELS "windows;integration" TIMEOUT 600 RESOURCE_LOCK agent_port
    ENVIRONMENT "${wine_env}")
endif()

# The window and clipboard scans on the test desktop (DISPLAY set by the test command).
if(Python3_FOUND)
  add_test(NAME windows_desktop_under_wine
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/wine/desktop_under_wine.py
                   $<TARGET_FILE:vantorix-agent> $<TARGET_FILE:wine_helper>)
  set_tests_properties(windows_desktop_under_wine PROPERTIES
    LABELS "windows;desktop" TIMEOUT 600 RESOURCE_LOCK agent_port
    ENVIRONMENT "${wine_env}")
endif()

# The per-user installer: a silent install, the agent started from the installed folder, the
# uninstaller removing it all.
if(Python3_FOUND AND DEFINED VANTORIX_INSTALLER)
  add_test(NAME windows_installer_under_wine
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/wine/installer_under_wine.py
                   ${VANTORIX_INSTALLER} $<TARGET_FILE:wine_helper> ${VANTORIX_PRODUCT_VERSION}
                   ${VANTORIX_FILE_VERSION})
  set_tests_properties(windows_installer_under_wine PROPERTIES
    LABELS "windows;integration" TIMEOUT 600 RESOURCE_LOCK agent_port
    ENVIRONMENT "${wine_env}")
endif()

# Authenticode: a throwaway certificate made by the test signs the programs and an installer
# built with it (whose uninstaller is signed too); failures leave the files as they were.
find_program(OSSLSIGNCODE osslsigncode)
find_program(OPENSSL openssl)
if(Python3_FOUND AND DEFINED VANTORIX_INSTALLER AND OSSLSIGNCODE AND OPENSSL)
  add_test(NAME windows_signing
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/wine/signing_under_wine.py
                   ${VANTORIX_SIGN_SCRIPT} $<TARGET_FILE:vantorix-agent>
                   $<TARGET_FILE:vantorix-protocol> ${PROJECT_SOURCE_DIR}/packaging/windows/vantorix.nsi
                   ${VANTORIX_ICON_FILE} ${PROJECT_VERSION} ${VANTORIX_FILE_VERSION})
  set_tests_properties(windows_signing PROPERTIES
    LABELS "windows;integration" TIMEOUT 600 ENVIRONMENT "${wine_env}")
endif()

# The tray shield docked in the test desktop's tray host (trayer) through wine's XEmbed tray.
if(Python3_FOUND)
  add_test(NAME windows_tray_under_wine
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/wine/tray_under_wine.py
                   $<TARGET_FILE:vantorix-agent> $<TARGET_FILE:wine_helper>)
  set_tests_properties(windows_tray_under_wine PROPERTIES
    LABELS "windows;desktop" TIMEOUT 600 RESOURCE_LOCK agent_port
    ENVIRONMENT "${wine_env}")
endif()

# A quick restart after serving binds the port at once: stopped with Ctrl+C and started again
# while its last connections are still closing.
if(Python3_FOUND)
  add_test(NAME windows_restart_under_wine
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/wine/restart_under_wine.py
                   $<TARGET_FILE:vantorix-agent>)
  set_tests_properties(windows_restart_under_wine PROPERTIES
    LABELS "windows;integration" TIMEOUT 600 RESOURCE_LOCK agent_port
    ENVIRONMENT "${wine_env}")
endif()

# The Windows Installer package: its tables, a silent install, an upgrade in place by a later
# build (made here with the same wixl command), a refused downgrade and a silent removal.
if(Python3_FOUND AND DEFINED VANTORIX_MSI)
  add_test(NAME windows_msi_under_wine
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/wine/msi_under_wine.py
                   ${VANTORIX_MSI} ${VANTORIX_BUILD_NUMBER} ${VANTORIX_WIXL_DIR} ${WIXL}
                   ${VANTORIX_WIXL_ARGS}
                   ${VANTORIX_WXS})
  set_tests_properties(windows_msi_under_wine PROPERTIES
    LABELS "windows;integration" TIMEOUT 900 RESOURCE_LOCK agent_port
    ENVIRONMENT "${wine_env}")
endif()
