// The real Win32 side and the Windows file saves, run under wine.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <thread>

#include "core/utf8_path.h"
#include "persistence/exam_data.h"
#include "persistence/safe_file.h"
#include "platforms/windows/registry_policies.h"
#include "platforms/windows/wide_text.h"
#include "platforms/windows/win32_api.h"
#include "support/captured_log.h"

// While set, every freed block also clears the thread's last error, as a heap is free to do:
// code that reads GetLastError after a temporary is freed reads 0.
namespace {
std::atomic<bool> g_free_clears_last_error{false};
void release(void* block) noexcept {
  std::free(block);
  if (g_free_clears_last_error) ::SetLastError(ERROR_SUCCESS);
}
}  // namespace
void* operator new(std::size_t n) {
  if (void* block = std::malloc(n == 0 ? 1 : n)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using testing_support::logged_messages;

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

TEST(RealWin32, ASecondCreationIsSeenWhateverFreeingTheNameDoesToTheLastError) {
  Win32Api& api = system_win32_api();
  // Long enough that its wide form lives on the heap.
  const std::string name =
      "Local\\VantorixTestMutexWithALongName-" + std::to_string(::GetCurrentProcessId());
  Win32Api::MutexResult first = api.create_named_mutex(name);
  g_free_clears_last_error = true;
  Win32Api::MutexResult second = api.create_named_mutex(name);
  g_free_clears_last_error = false;
  EXPECT_FALSE(first.already_existed);
  EXPECT_TRUE(second.already_existed);
  api.close_handle(second.handle);
  api.close_handle(first.handle);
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

// The agent's look at itself through the real calls: no debugger, this program's own module and
// the system's among the loaded ones, and an unsigned test program said to be one.
TEST(RealWin32, IntegrityLooksAtThisProgram) {
  Win32Api& api = system_win32_api();
  EXPECT_FALSE(api.debugger_present());
  EXPECT_FALSE(api.remote_debugger_present());
  const std::vector<std::string> modules = api.loaded_module_paths();
  ASSERT_FALSE(modules.empty());
  EXPECT_EQ(modules.front(), api.module_file_name());
  const std::string windows = api.windows_folder();
  bool system_module = false;
  for (const std::string& m : modules) {
    system_module = system_module || (m.size() > windows.size() &&
                                      _strnicmp(m.c_str(), windows.c_str(), windows.size()) == 0);
  }
  EXPECT_TRUE(system_module) << windows;
  EXPECT_EQ(api.verify_own_signature(), Win32Api::kTrustNoSignature);
}

TEST(RealWin32, CommandLinesOfThisAndAnotherProcess) {
  Win32Api& api = system_win32_api();
  std::string own;
  try {
    own = api.process_command_line(::GetCurrentProcessId());
  } catch (const Win32Error& e) {
    // Wine 8 does not answer this information class (ProcessCommandLineInformation) even for
    // the asking process; Windows 8.1 and later do.
    GTEST_SKIP() << "the system does not give command lines: " << e.what();
  }
  EXPECT_EQ(own, from_wide(std::wstring(::GetCommandLineW())));
  // Another process, started suspended so that it is still there when asked.
  std::wstring line = L"\"C:\\windows\\system32\\cmd.exe\" /c rem --remote-debugging-port=9222";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                               nullptr, nullptr, &si, &pi));
  const std::string read = api.process_command_line(pi.dwProcessId);
  ::TerminateProcess(pi.hProcess, 0);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  EXPECT_EQ(read, R"("C:\windows\system32\cmd.exe" /c rem --remote-debugging-port=9222)");
  EXPECT_THROW(api.process_command_line(0x7ffffff0u), Win32Error) << "no such process";
}

// The browser checks read a process's image path and start time through these two calls.
TEST(RealWin32, ImagePathAndStartTimeOfThisProcess) {
  Win32Api& api = system_win32_api();
  const std::uint32_t self = ::GetCurrentProcessId();
  const std::string path = api.process_image_path(self);
  EXPECT_TRUE(path.ends_with("\\" + api.process_image_name(self))) << path;
  const auto started = api.process_start_time(self);
  const auto now = std::chrono::system_clock::now();
  EXPECT_LE(started, now);
  EXPECT_GT(started, now - std::chrono::hours(1));
  EXPECT_THROW(api.process_start_time(0x7ffffff0u), Win32Error) << "no such process";
}

// A policy key as a group policy or a user's own tool writes it; removed again on the way out.
class PolicyKey {
 public:
  PolicyKey(HKEY hive, const wchar_t* path) : hive_(hive), path_(path) {
    if (::RegCreateKeyExW(hive, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr) !=
        ERROR_SUCCESS) {
      key_ = nullptr;
    }
  }
  ~PolicyKey() {
    if (key_ != nullptr) ::RegCloseKey(key_);
    ::RegDeleteTreeW(hive_, path_);
    ::RegDeleteKeyW(hive_, path_);
  }
  bool ok() const { return key_ != nullptr; }
  void dword(const wchar_t* name, DWORD v) {
    ::RegSetValueExW(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  }
  void text(const wchar_t* name, const std::wstring& v) {
    ::RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                     static_cast<DWORD>((v.size() + 1) * sizeof(wchar_t)));
  }
  void binary(const wchar_t* name) {
    const BYTE bytes[3] = {1, 2, 3};
    ::RegSetValueExW(key_, name, 0, REG_BINARY, bytes, sizeof bytes);
  }

 private:
  HKEY hive_;
  const wchar_t* path_;
  HKEY key_ = nullptr;
};

// The browsers' policies read from the real registry: the machine's over the user's, nested
// policies as subkeys, a value of the wrong type named rather than taken.
TEST(RealWin32, BrowserPoliciesFromTheMachineThenTheUser) {
  PolicyKey machine(HKEY_LOCAL_MACHINE, L"Software\\Policies\\Google\\Chrome");
  PolicyKey user(HKEY_CURRENT_USER, L"Software\\Policies\\Google\\Chrome");
  PolicyKey firefox(HKEY_CURRENT_USER, L"Software\\Policies\\Mozilla\\Firefox\\GenerativeAI");
  ASSERT_TRUE(machine.ok() && user.ok() && firefox.ok());
  machine.dword(L"GeminiSettings", 1);
  user.dword(L"GeminiSettings", 0);
  user.dword(L"GenAiDefaultSettings", 2);
  user.text(L"HubsSidebarEnabled", L"no");
  user.binary(L"CopilotPageContext");
  firefox.dword(L"Chatbot", 0);

  RegistryPolicies policies(system_win32_api());
  using K = PolicyValue::Kind;
  struct Case {
    const char* browser;
    const char* path;
    K kind;
    const char* text;
  };
  const Case cases[] = {
      {"Chrome", "GeminiSettings", K::kInt, "1"},  // the machine's policy wins
      {"Chrome", "GenAiDefaultSettings", K::kInt, "2"},
      {"Chrome", "HubsSidebarEnabled", K::kString, "no"},
      {"Chrome", "NotSet", K::kMissing, ""},
      {"Firefox", "GenerativeAI/Chatbot", K::kInt, "0"},
      {"Edge", "GeminiSettings", K::kMissing, ""},
  };
  for (const Case& c : cases) {
    const PolicyValue v = policies.lookup(c.browser, c.path);
    EXPECT_EQ(v.kind, c.kind) << c.browser << " " << c.path;
    EXPECT_EQ(v.text, c.text) << c.browser << " " << c.path;
  }
  const PolicyValue binary = policies.lookup("Chrome", "CopilotPageContext");
  EXPECT_EQ(binary.kind, K::kUnknown) << binary.text;
  EXPECT_EQ(binary.text.rfind("registry value unreadable: ", 0), 0u) << binary.text;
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

// A folder of its own for one test, removed afterwards.
struct WineFolder {
  fs::path dir;
  explicit WineFolder(const std::string& name)
      : dir(fs::temp_directory_path() /
            utf8_path("vantorix-" + name + "-" + std::to_string(::GetCurrentProcessId()))) {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~WineFolder() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::size_t files() const {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
  }
};

const std::string kHistory =
    R"({"device_id": "00112233445566778899aabbccddeeff", "exams": {"old": {"exam_id": "old"}}})";

// Another program's handle on the file, as an antivirus or backup program takes one: `share`
// says what it lets others do meanwhile.
HANDLE hold_file(const fs::path& path, DWORD share) {
  return ::CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool starts_with(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

TEST(WindowsFiles, AFileHeldAtStartUpIsNeitherSetAsideNorSavedOver) {
  WineFolder folder("held");
  const fs::path file = folder.dir / "exam_data.json";
  replace_file_atomically(file, kHistory);
  HANDLE held = hold_file(file, 0);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::vector<std::string> lines = logged_messages([&] {
    ExamPersistence store(file);
    EXPECT_NE(store.device_id(), "00112233445566778899aabbccddeeff");
    EXPECT_EQ(store.start_exam_session("new", "t", "ua")["exam_id"], "new");
  });
  ::CloseHandle(held);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_TRUE(starts_with(lines[0], "  ⚠️ Could not load exam data: cannot open ")) << lines[0];
  EXPECT_NE(lines[0].find("(left in place; it will not be overwritten)"), std::string::npos)
      << lines[0];
  EXPECT_TRUE(starts_with(lines.back(), "  ⚠️ Could not save exam data: ")) << lines.back();
  EXPECT_EQ(read_file_bytes(file), kHistory);
  EXPECT_EQ(folder.files(), 1u);  // nothing set aside, no temporary file
}

// The holder lets go well within the second and a half that the load keeps trying.
TEST(WindowsFiles, AFileHeldForAMomentIsLoadedWhenItIsLetGo) {
  WineFolder folder("moment");
  const fs::path file = folder.dir / "exam_data.json";
  replace_file_atomically(file, kHistory);
  HANDLE held = hold_file(file, 0);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::thread holder([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::CloseHandle(held);
  });
  std::vector<std::string> lines;
  lines = logged_messages([&] {
    ExamPersistence store(file);
    EXPECT_EQ(store.device_id(), "00112233445566778899aabbccddeeff");
  });
  holder.join();
  EXPECT_TRUE(lines.empty()) << lines.front();
}

// A reader that does not share deletion keeps the rename from replacing the file: the save fails
// after its retries, the file keeps its bytes and the temporary file goes.
TEST(WindowsFiles, AReplaceRefusedByAHolderLeavesTheFileAndNoTemporaryFile) {
  WineFolder folder("replace");
  const fs::path file = folder.dir / "exam_data.json";
  replace_file_atomically(file, kHistory);
  HANDLE held = hold_file(file, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::string error;
  try {
    replace_file_atomically(file, "new");
  } catch (const std::exception& e) {
    error = e.what();
  }
  ::CloseHandle(held);
  EXPECT_TRUE(starts_with(error, "cannot replace ")) << error;
  EXPECT_EQ(read_file_bytes(file), kHistory);
  EXPECT_EQ(folder.files(), 1u);
}

}  // namespace
}  // namespace vantorix
