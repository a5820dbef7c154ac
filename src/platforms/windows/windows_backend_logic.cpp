#include <exception>
#include <utility>

#include "config/blocked_sites.h"
#include "config/settings.h"
#include "core/logger.h"
#include "core/state.h"
#include "core/utf8_path.h"
#include "platforms/exe_override.h"
#include "platforms/extension_paths.h"
#include "platforms/windows/clipboard_checks.h"
#include "platforms/windows/environment_probe.h"
#include "platforms/windows/hidden_window_scan.h"
#include "platforms/windows/integrity_probe.h"
#include "platforms/windows/url_scheme_registry.h"
#include "platforms/windows/windows_backend.h"

namespace vantorix {

WindowsBackend::WindowsBackend(Win32Api& api, std::function<bool()> port_in_use,
                               double clipboard_timeout)
    : api_(api),
      port_in_use_(std::move(port_in_use)),
      windows_(api),
      clipboard_(api, clipboard_timeout) {}

bool WindowsBackend::check_single_instance() {
  try {
    Win32Api::MutexResult result = api_.create_named_mutex(std::string(MUTEX_NAME));
    // A mutex that already existed belongs to another agent; its handle goes with this process.
    mutex_ = result.handle;
    return !result.already_existed;
  } catch (const Win32Error& e) {
    log(std::string("  Warning: Mutex check failed: ") + e.what());
  }
  return !port_in_use_();
}

void WindowsBackend::release_single_instance() {
  if (!mutex_) return;
  try {
    api_.close_handle(*mutex_);
  } catch (...) {
  }
  mutex_.reset();
}

Json WindowsBackend::scan_browser_tabs() {
  return windows_.browser_tabs(browsers_for(TableSystem::kWindows));
}

Json WindowsBackend::scan_all_window_titles() { return windows_.all_window_titles(); }

bool WindowsBackend::check_clipboard_for_image() {
  return windows_clipboard_image_check(api_, clipboard_, state());
}

Json WindowsBackend::check_clipboard_for_markdown() {
  return windows_clipboard_text_check(api_, clipboard_, state());
}

std::string WindowsBackend::get_exe_path() {
  if (auto path = agent_executable_override()) return *path;
  return api_.module_file_name();
}

bool WindowsBackend::register_protocol(const std::string& protocol) {
  std::string exe;
  try {
    exe = get_exe_path();
  } catch (const Win32Error& e) {
    log(std::string("  Warning: Protocol registration failed: ") + e.what());
    return false;
  }
  return write_scheme_registration(api_, protocol, exe);
}

bool WindowsBackend::unregister_protocol(const std::string& protocol) {
  return delete_scheme_registration(api_, protocol);
}

bool WindowsBackend::is_protocol_registered(const std::string& protocol) {
  try {
    return scheme_registration_names(api_, protocol, get_exe_path());
  } catch (const Win32Error&) {
    return false;
  }
}

std::vector<ExtensionDir> WindowsBackend::get_extension_search_paths() {
  return windows_extension_dirs(utf8_path(api_.profile_folder()),
                                [this](const char* name) { return api_.environment(name); });
}

DesktopCoverage WindowsBackend::desktop_coverage() {
  DesktopCoverage coverage{"windows", std::nullopt, "all", "windows", "all"};
  bool input_desktop = false;
  try {
    input_desktop = api_.input_desktop_available();
  } catch (const std::exception&) {
  }
  // A service, session 0 or a locked session: the windows listed are none the student sees.
  if (!input_desktop) coverage.windows = "none";
  return coverage;
}

DisplayLayout WindowsBackend::display_layout() { return windows_display_layout(api_, displays_); }

VirtualMachineVerdict WindowsBackend::virtual_machine() { return windows_virtual_machine(api_); }

RemoteControlFinding WindowsBackend::remote_control() { return windows_remote_control(api_); }

IntegrityFindings WindowsBackend::integrity() { return windows_integrity(api_); }

SignatureState WindowsBackend::code_signature() { return windows_signature(api_); }

HiddenWindowList WindowsBackend::hidden_windows() {
  return scan_hidden_windows(api_, hidden_windows_warning_);
}

void SnapshotProcessSource::for_each(const std::function<void(const ProcessInfo&)>& visit) {
  api_.for_each_process([&](std::uint32_t pid, const std::string& exe_name) {
    ProcessInfo info;
    info.pid = pid;
    if (!exe_name.empty()) info.name = exe_name;
    visit(info);
  });
}

std::optional<std::string> snapshot_process_name(Win32Api& api, std::int64_t pid) {
  std::optional<std::string> found;
  api.for_each_process([&](std::uint32_t id, const std::string& exe_name) {
    if (!found && static_cast<std::int64_t>(id) == pid && !exe_name.empty()) found = exe_name;
  });
  return found;
}

}  // namespace vantorix
