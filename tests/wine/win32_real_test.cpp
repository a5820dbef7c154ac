// The real Win32 side and the Windows file saves, run under wine.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/utf8_path.h"
#include "persistence/safe_file.h"
#include "platforms/windows/win32_api.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;

TEST(RealWin32, NamedMutexReportsASecondCreation) {
  Win32Api& api = system_win32_api();
  const std::string name = "Local\\VantorixTestMutex-" + std::to_string(::GetCurrentProcessId());
  Win32Api::MutexResult first = api.create_named_mutex(name);
  Win32Api::MutexResult second = api.create_named_mutex(name);
  EXPECT_FALSE(first.already_existed);
  EXPECT_TRUE(second.already_existed);
  api.close_handle(second.handle);
  api.close_handle(first.handle);
  EXPECT_FALSE(api.create_named_mutex(name).already_existed);  // gone with its last handle
}

TEST(RealWin32, RegistryValuesRoundTripInUtf8AndKeysDelete) {
  Win32Api& api = system_win32_api();
  const std::string base =
      "Software\\Classes\\vantorix-test-" + std::to_string(::GetCurrentProcessId());
  Win32Api::Handle key = api.create_key(base + "\\shell");
  api.set_string_value(key, "", "\"C:\\Users\\Zoë\\agent.exe\" \"%1\"");
  api.close_key(key);
  key = api.open_key_for_reading(base + "\\shell");
  EXPECT_EQ(api.query_string_value(key, ""), "\"C:\\Users\\Zoë\\agent.exe\" \"%1\"");
  EXPECT_THROW(api.query_string_value(key, "missing"), Win32Error);
  api.close_key(key);
  EXPECT_THROW(api.delete_key(base), Win32Error);  // still has a subkey
  api.delete_key(base + "\\shell");
  api.delete_key(base);
  EXPECT_THROW(api.open_key_for_reading(base), Win32Error);
}

TEST(RealWin32, SnapshotAndModuleNameShowThisProgram) {
  Win32Api& api = system_win32_api();
  const std::string exe = api.module_file_name();
  const std::string own = path_text(utf8_path(exe).filename());
  EXPECT_NE(own.find(".exe"), std::string::npos) << exe;
  bool seen = false;
  api.for_each_process([&](std::uint32_t pid, const std::string& name) {
    if (pid == ::GetCurrentProcessId()) seen = name == own;
  });
  EXPECT_TRUE(seen) << own;
}

TEST(WindowsFiles, ReplaceIsAtomicAndSetAsideNeverOverwrites) {
  fs::path dir = fs::temp_directory_path() /
                 utf8_path("vantorix-wine-ü-" + std::to_string(::GetCurrentProcessId()));
  fs::create_directories(dir);
  fs::path target = dir / "exam_data.json";
  replace_file_atomically(target, "old");
  replace_file_atomically(target, "new\r\n");
  EXPECT_EQ(read_file_bytes(target), "new\r\n");
  fs::path first = set_aside_file(target);
  replace_file_atomically(target, "again");
  fs::path second = set_aside_file(target);
  EXPECT_NE(first, second);
  EXPECT_EQ(read_file_bytes(first), "new\r\n");
  EXPECT_EQ(read_file_bytes(second), "again");
  EXPECT_FALSE(fs::exists(target));
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 2u);  // no temporary file left behind
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vantorix
