#pragma once
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platforms/windows/win32_api.h"

namespace vantorix::testing_support {

// An in-memory Win32: named mutexes, an HKEY_CURRENT_USER registry tree, a process snapshot and
// the environment, each able to fail the way the system does.
class FakeWin32Api : public Win32Api {
 public:
  // Win32 error codes the fake reports.
  static constexpr std::uint32_t kFileNotFound = 2;
  static constexpr std::uint32_t kAccessDenied = 5;
  static constexpr std::uint32_t kInvalidHandle = 6;
  static constexpr std::uint32_t kInvalidWindowHandle = 1400;
  static constexpr std::uint32_t kClipboardNotOpen = 1418;
  static constexpr std::uint32_t kNotFound = 1168;
  static constexpr std::uint32_t kUnsupportedType = 1630;

  MutexResult create_named_mutex(const std::string& name) override;
  void close_handle(Handle handle) override;

  Handle create_key(const std::string& path) override;
  Handle open_key_for_reading(const std::string& path) override;
  void set_string_value(Handle key, const std::string& name, const std::string& data) override;
  std::string query_string_value(Handle key, const std::string& name) override;
  void close_key(Handle key) override;
  void delete_key(const std::string& path) override;

  void for_each_process(
      const std::function<void(std::uint32_t, const std::string&)>& visit) override;
  void enum_windows(const std::function<void(Handle)>& visit) override;
  bool is_window_visible(Handle window) override;
  std::string window_text(Handle window) override;
  std::uint32_t window_process_id(Handle window) override;
  std::string process_image_name(std::uint32_t pid) override;
  std::string process_image_path(std::uint32_t pid) override;
  std::chrono::system_clock::time_point process_start_time(std::uint32_t pid) override;

  void open_clipboard() override;
  void close_clipboard() override;
  bool clipboard_format_available(unsigned format) override;
  std::string clipboard_bytes(unsigned format, std::size_t max_bytes) override;
  bool input_desktop_available() override { return input_desktop; }

  std::vector<MonitorInfo> display_monitors() override;
  std::vector<DisplayPath> active_display_paths() override;
  std::optional<std::string> machine_string_value(const std::string& path,
                                                  const std::string& name) override;
  std::string user_name() override;
  int system_metric(int index) override;

  // --- windows kept out of screen capture ---
  std::uint32_t window_display_affinity(Handle window) override;
  std::uint32_t window_ex_style(Handle window) override;
  Handle window_owner(Handle window) override;

  std::string module_file_name() override;
  std::optional<std::string> environment(const std::string& name) override;
  std::string profile_folder() override;
  std::optional<std::uint32_t> user_dword_value(const std::string& path,
                                                const std::string& name) override;
  std::optional<std::uint32_t> machine_dword_value(const std::string& path,
                                                   const std::string& name) override;
  std::uint32_t current_session_id() override { return session_id; }
  std::string process_command_line(std::uint32_t pid) override;
  bool debugger_present() override { return debugger; }
  bool remote_debugger_present() override;
  std::vector<std::string> loaded_module_paths() override;
  std::string windows_folder() override { return windows_dir; }
  std::uint32_t verify_own_signature() override;

  // --- set-up and inspection ---
  // Mutex creation fails with this error code (0: succeeds).
  std::uint32_t mutex_error = 0;
  // Open handles per mutex name (case-insensitive, as the system compares them).
  int mutex_handles(const std::string& name) const;

  // Keys (case-insensitive paths) whose creation fails with access denied.
  std::set<std::string> unwritable_keys;
  // A value that is not text (query fails with an unsupported-type error).
  void set_number_value(const std::string& path, const std::string& name, std::uint32_t value);
  // The default or named text value of a key; nothing when the key or value is missing.
  std::optional<std::string> value(const std::string& path, const std::string& name = "") const;
  bool key_exists(const std::string& path) const;
  // Keys opened or created and not closed yet.
  std::size_t open_keys() const { return open_keys_.size(); }

  // Top-level windows in enumeration order. A window whose pid has no process in `processes`
  // belongs to a process that has gone.
  struct Window {
    Handle hwnd = 0;
    std::string title;
    std::uint32_t pid = 0;
    bool visible = true;
    bool destroyed = false;      // every call about it fails
    std::uint32_t affinity = 0;  // WDA_NONE
    std::uint32_t ex_style = 0;
    Handle owner = 0;
    // Destroyed once its display affinity has been read (closed between listing and query).
    bool closes_after_affinity = false;
  };
  std::vector<Window> windows;
  // EnumWindows fails with this code after visiting this many windows (code 0: never fails).
  std::uint32_t enum_error = 0;
  std::size_t enum_fails_after = 0;
  // Runs before each window is visited (a process may end mid-enumeration).
  std::function<void(const Window&)> before_visit;
  int image_name_lookups = 0;

  // The clipboard: formats on offer and their data (nothing: offered, but reading fails).
  // CF_UNICODETEXT is given as UTF-8 and read as the system holds it: UTF-16LE, NUL-ended.
  std::map<unsigned, std::optional<std::string>> clipboard;
  // Another program holds the clipboard: openings fail with access denied.
  bool clipboard_held_elsewhere = false;
  // Openings block until release_openings() (a hanging OpenClipboard), then each waits for the
  // clipboard to be free.
  void block_openings();
  void release_openings();
  // Reads of the data block until release_reads(), for `at_most` at the longest (an owner
  // that renders delayed data slowly, or not at all).
  void hang_reads(std::chrono::milliseconds at_most);
  void release_reads();
  // Reads blocked right now.
  int reads_hanging() const;
  // A format check (IsClipboardFormatAvailable) fails with this code (0: never).
  std::uint32_t format_check_error = 0;
  bool clipboard_open() const;
  int clipboard_openings() const;
  int texts_read() const;
  // Clipboard calls made from a thread other than the one that opened it.
  int wrong_thread_calls() const;

  // OpenInputDesktop succeeds (false: a service, session 0, a locked session).
  bool input_desktop = true;

  // The displays: monitors and active paths, each query failing with its code (0: never).
  std::vector<MonitorInfo> monitors;
  std::uint32_t monitors_error = 0;
  std::vector<DisplayPath> display_paths;
  std::uint32_t display_paths_error = 0;
  // HKEY_LOCAL_MACHINE text values by key path and value name joined with a backslash
  // (case-insensitive); reads fail with
  // machine_error when set.
  std::map<std::string, std::string> machine_values;
  std::uint32_t machine_error = 0;
  std::string user = "student";
  std::map<int, int> metrics;
  // HKEY_LOCAL_MACHINE DWORD values, keyed as machine_values; reads fail with machine_error.
  std::map<std::string, std::uint32_t> machine_dwords;
  // HKCU DWORD values by "path\\name".
  std::map<std::string, std::uint32_t> user_dwords;
  std::uint32_t session_id = 1;

  std::vector<std::pair<std::uint32_t, std::string>> processes;
  bool snapshot_fails = false;
  // Command lines by process; a process listed without one denies access to it.
  std::map<std::uint32_t, std::string> command_lines;
  // Full image paths by process; a process without one denies access to it.
  std::map<std::uint32_t, std::string> image_paths;
  std::map<std::uint32_t, std::chrono::system_clock::time_point> start_times;
  std::string exe_path = "C:\\Program Files\\Vantorix\\vantorix-agent.exe";
  std::map<std::string, std::string> env;
  std::string profile = "C:\\Users\\student";
  // The agent's own integrity: a debugger (IsDebuggerPresent, CheckRemoteDebuggerPresent), the
  // loaded modules, WinVerifyTrust's answer; each look fails with its error when set.
  bool debugger = false;
  bool remote_debugger = false;
  std::uint32_t remote_debugger_error = 0;
  std::vector<std::string> modules = {"C:\\Program Files\\Vantorix\\vantorix-agent.exe",
                                      "C:\\Windows\\SYSTEM32\\ntdll.dll",
                                      "C:\\Windows\\System32\\KERNEL32.DLL"};
  std::uint32_t modules_error = 0;
  std::string windows_dir = "C:\\Windows";
  std::uint32_t signature_result = kTrustNoSignature;
  std::uint32_t signature_error = 0;

 private:
  struct Key {
    std::map<std::string, std::optional<std::string>> values;  // nullopt: a non-text value
  };
  static std::string fold(const std::string& text);
  [[noreturn]] static void fail(std::uint32_t code);

  void require_opener(std::unique_lock<std::mutex>& hold);

  mutable std::mutex clip_lock_;
  std::condition_variable clip_changed_;
  bool openings_blocked_ = false;
  std::optional<std::chrono::milliseconds> read_hang_;
  int reads_hanging_ = 0;
  std::optional<std::thread::id> clip_owner_;
  int openings_ = 0;
  int texts_read_ = 0;
  int wrong_thread_calls_ = 0;

  std::map<std::string, Key> keys_;             // by folded path
  std::map<Handle, std::string> open_keys_;     // handle -> folded path
  std::map<Handle, std::string> open_mutexes_;  // handle -> folded name
  Handle next_handle_ = 0x100;
};

}  // namespace vantorix::testing_support
