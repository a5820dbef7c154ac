#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantorix {

// A failed Win32 call: the system's error code and its text.
class Win32Error : public std::runtime_error {
 public:
  Win32Error(std::uint32_t code, const std::string& text) : std::runtime_error(text), code_(code) {}
  std::uint32_t code() const { return code_; }

 private:
  std::uint32_t code_;
};

// The few Win32 calls the Windows back-end makes, so that its logic runs against an in-memory
// fake on any system. Texts are UTF-8 here; the real side converts to and from UTF-16. Every
// failure throws Win32Error unless a function says otherwise.
class Win32Api {
 public:
  using Handle = std::uintptr_t;

  virtual ~Win32Api() = default;

  // Named mutex, created with initial ownership. `already_existed` mirrors GetLastError's
  // ERROR_ALREADY_EXISTS right after a successful creation.
  struct MutexResult {
    Handle handle = 0;
    bool already_existed = false;
  };
  virtual MutexResult create_named_mutex(const std::string& name) = 0;
  virtual void close_handle(Handle handle) = 0;

  // Registry under HKEY_CURRENT_USER; `path` is a subkey path with backslashes.
  virtual Handle create_key(const std::string& path) = 0;  // creates missing keys, opens others
  virtual Handle open_key_for_reading(const std::string& path) = 0;
  // `name` empty: the default value. Values are REG_SZ.
  virtual void set_string_value(Handle key, const std::string& name, const std::string& data) = 0;
  // Throws when the value is missing or is not text.
  virtual std::string query_string_value(Handle key, const std::string& name) = 0;
  virtual void close_key(Handle key) = 0;
  // Deletes a key without subkeys.
  virtual void delete_key(const std::string& path) = 0;

  // Walks a snapshot of the running processes: identifier and whole executable file name.
  // Throws when no snapshot can be taken.
  virtual void for_each_process(
      const std::function<void(std::uint32_t pid, const std::string& exe_name)>& visit) = 0;

  // Top-level windows in EnumWindows order. `visit` must not throw. Throws when EnumWindows
  // fails; the windows visited before the failure have been visited.
  virtual void enum_windows(const std::function<void(Handle window)>& visit) = 0;
  virtual bool is_window_visible(Handle window) = 0;
  // The title; empty when the window has none (or is gone).
  virtual std::string window_text(Handle window) = 0;
  // The owning process's identifier.
  virtual std::uint32_t window_process_id(Handle window) = 0;
  // The whole executable file name of a running process (no folder), e.g. "chrome.exe".
  virtual std::string process_image_name(std::uint32_t pid) = 0;
  // The full path of that executable, as the system loaded it (whatever the command line says).
  virtual std::string process_image_path(std::uint32_t pid) = 0;
  // When a running process started (GetProcessTimes). Throws when it has gone or denies access.
  virtual std::chrono::system_clock::time_point process_start_time(std::uint32_t pid) = 0;

  // Clipboard formats the back-end asks for.
  static constexpr unsigned kBitmap = 2;        // CF_BITMAP
  static constexpr unsigned kDib = 8;           // CF_DIB
  static constexpr unsigned kUnicodeText = 13;  // CF_UNICODETEXT
  static constexpr unsigned kDibV5 = 17;        // CF_DIBV5
  // The system ties an open clipboard to the thread that opened it: the reads and the closing
  // work only on that thread.
  virtual void open_clipboard() = 0;  // without an owner window; may block
  virtual void close_clipboard() = 0;
  virtual bool clipboard_format_available(unsigned format) = 0;
  // The first `max_bytes` bytes of one format's data as the system holds it (all of it when
  // shorter): CF_UNICODETEXT is UTF-16LE with its terminating NUL. May block while the owning
  // program renders delayed data.
  virtual std::string clipboard_bytes(unsigned format, std::size_t max_bytes) = 0;

  // Whether this session has a desktop that receives the user's input (OpenInputDesktop
  // succeeds): not so in a service, in session 0, or while the session is locked.
  virtual bool input_desktop_available() = 0;

  // One monitor of the desktop: its GDI device name ("\\.\DISPLAY1"), its rectangle in
  // desktop coordinates and whether it is the primary one.
  struct MonitorInfo {
    std::string device;
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    bool primary = false;
  };
  // The desktop's monitors (EnumDisplayMonitors, GetMonitorInfoW). Throws when the enumeration
  // fails.
  virtual std::vector<MonitorInfo> display_monitors() = 0;

  // One active path from a display source (a picture) to a target (a connector). Paths that
  // share an adapter and a source show the same picture.
  struct DisplayPath {
    std::uint32_t adapter_low = 0;
    std::int32_t adapter_high = 0;
    std::uint32_t source_id = 0;
    std::uint32_t target_id = 0;
    std::string source_device;  // the source's GDI device name; empty when it could not be read
  };
  // QueryDisplayConfig with only the active paths. Throws when the query fails.
  virtual std::vector<DisplayPath> active_display_paths() = 0;

  // A text value under HKEY_LOCAL_MACHINE; nothing when the key or the value is missing. Throws
  // on other failures (access denied, a value that is not text).
  virtual std::optional<std::string> machine_string_value(const std::string& path,
                                                          const std::string& name) = 0;
  // The name of the user this process runs as (GetUserNameW).
  virtual std::string user_name() = 0;
  // GetSystemMetrics(index); 0 where the system has no such metric.
  static constexpr int kRemoteSession = 0x1000;  // SM_REMOTESESSION
  static constexpr int kRemoteControl = 0x2001;  // SM_REMOTECONTROL
  virtual int system_metric(int index) = 0;

  // --- windows kept out of screen capture ---
  // GetWindowDisplayAffinity: WDA_NONE 0, WDA_MONITOR 1, WDA_EXCLUDEFROMCAPTURE 0x11. Throws
  // when the window is gone.
  virtual std::uint32_t window_display_affinity(Handle window) = 0;
  // GetWindowLongPtrW(GWL_EXSTYLE). Throws when the window is gone.
  virtual std::uint32_t window_ex_style(Handle window) = 0;
  // GetWindow(GW_OWNER); 0 for a window without an owner (or one that is gone).
  virtual Handle window_owner(Handle window) = 0;

  // Full path of the running executable.
  virtual std::string module_file_name() = 0;

  // One environment variable, nothing when unset.
  virtual std::optional<std::string> environment(const std::string& name) = 0;
  // The user's profile folder.
  virtual std::string profile_folder() = 0;

  // Remote Desktop sessions that the system metrics miss: a RemoteFX vGPU session reads local
  // there, so this session is compared with the one on the physical console ("glass").
  // A DWORD value under HKEY_LOCAL_MACHINE; nothing when the key or the value is missing. Throws
  // on other failures (access denied, a value that is not a DWORD).
  virtual std::optional<std::uint32_t> machine_dword_value(const std::string& path,
                                                           const std::string& name) = 0;
  // A DWORD value under HKEY_CURRENT_USER, as machine_dword_value reads HKEY_LOCAL_MACHINE.
  virtual std::optional<std::uint32_t> user_dword_value(const std::string& path,
                                                        const std::string& name) = 0;
  // The Remote Desktop Services session this process runs in (ProcessIdToSessionId).
  virtual std::uint32_t current_session_id() = 0;
  // --- Command lines of other processes (browsers started for remote control) ---
  // The command line a running process was started with, as the system keeps it
  // (NtQueryInformationProcess with ProcessCommandLineInformation). Throws when the process has
  // gone or denies access.
  virtual std::string process_command_line(std::uint32_t pid) = 0;

  // --- The agent's own integrity (read-only looks at itself) ---
  // IsDebuggerPresent.
  virtual bool debugger_present() = 0;
  // CheckRemoteDebuggerPresent on this process. Throws when the call fails.
  virtual bool remote_debugger_present() = 0;
  // Full paths of the modules loaded into this process (a Toolhelp module snapshot). Throws
  // when no snapshot can be taken.
  virtual std::vector<std::string> loaded_module_paths() = 0;
  // The Windows folder (GetWindowsDirectoryW): System32, SysWOW64 and WinSxS lie inside it.
  virtual std::string windows_folder() = 0;
  // WinVerifyTrust's result for this executable's Authenticode signature (0: trusted;
  // kTrustNoSignature: not signed), without asking the user or the network.
  static constexpr std::uint32_t kTrustNoSignature = 0x800B0100;  // TRUST_E_NOSIGNATURE
  virtual std::uint32_t verify_own_signature() = 0;
};

// The real calls; exists only in Windows builds.
Win32Api& system_win32_api();

}  // namespace vantorix
