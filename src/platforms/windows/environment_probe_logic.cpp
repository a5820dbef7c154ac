#include "platforms/windows/environment_probe.h"

#include <exception>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platforms/windows/display_topology.h"

namespace vantorix {
namespace {

constexpr const char* kBiosKey = "HARDWARE\\DESCRIPTION\\System\\BIOS";
constexpr const char* kTerminalServerKey = "SYSTEM\\CurrentControlSet\\Control\\Terminal Server";
// Windows Sandbox signs its desktop in as this built-in account. A host where Sandbox or
// Application Guard is enabled has the same account too, disabled: only running as it counts.
constexpr const char* kSandboxUser = "wdagutilityaccount";

CheckWarning g_display_warning("Display");
CheckWarning g_vm_warning("Virtual machine");

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

}  // namespace

DisplayLayout windows_display_layout(Win32Api& api, DisplayMemory& memory) {
  DisplayLayout layout;
  std::vector<Win32Api::MonitorInfo> monitors;
  try {
    monitors = api.display_monitors();
  } catch (const std::exception& e) {
    g_display_warning.failed(std::string("EnumDisplayMonitors: ") + e.what());
    return layout;
  }
  if (monitors.empty()) {
    g_display_warning.failed("EnumDisplayMonitors listed no monitor");
    return layout;
  }
  std::vector<Win32Api::DisplayPath> paths;
  try {
    paths = api.active_display_paths();
  } catch (const std::exception& e) {
    // Refused while a UAC prompt or the lock screen shows: the monitors alone cannot see a
    // duplicated display, so the last whole answer stands where there is one.
    g_display_warning.failed(std::string("QueryDisplayConfig: ") + e.what());
    std::lock_guard<std::mutex> lock(memory.mutex);
    if (memory.last) return *memory.last;
    layout.monitors = monitors_with_outputs(monitors, {});
    layout.source = "EnumDisplayMonitors";
    return layout;
  }
  layout.monitors = monitors_with_outputs(monitors, paths);
  layout.source = "EnumDisplayMonitors";
  g_display_warning.succeeded();
  std::lock_guard<std::mutex> lock(memory.mutex);
  memory.last = layout;
  return layout;
}

VirtualMachineVerdict windows_virtual_machine(Win32Api& api) {
  std::vector<FirmwareString> strings;
  std::string failure;
  for (const char* name :
       {"SystemManufacturer", "SystemProductName", "BaseBoardManufacturer", "BIOSVendor"}) {
    try {
      if (auto value = api.machine_string_value(kBiosKey, name)) strings.push_back({name, *value});
    } catch (const std::exception& e) {
      failure = std::string(name) + ": " + e.what();
    }
  }
  VirtualMachineVerdict verdict = judge_firmware(strings);
  bool user_read = false;
  try {
    const std::string user = api.user_name();
    user_read = true;
    // Only the sandbox's account is named: anyone else's user name is not the exam site's.
    if (lower(user) == kSandboxUser) {
      verdict.detected = true;
      verdict.vendor = "Windows Sandbox";
      verdict.evidence.push_back("user name: " + user);
    }
  } catch (const std::exception& e) {
    if (failure.empty()) failure = std::string("GetUserNameW: ") + e.what();
  }
  if (strings.empty()) {
    g_vm_warning.failed(failure.empty() ? std::string("no firmware string under ") + kBiosKey
                                        : failure);
  } else if (!user_read) {
    g_vm_warning.failed(failure);
  } else {
    g_vm_warning.succeeded();
  }
  return verdict;
}

RemoteControlFinding windows_remote_control(Win32Api& api) {
  RemoteControlFinding finding;
  finding.checked = true;  // GetSystemMetrics cannot fail: 0 is its answer for "no"
  for (const auto& [index, name] : {std::pair{Win32Api::kRemoteSession, "SM_REMOTESESSION"},
                                    std::pair{Win32Api::kRemoteControl, "SM_REMOTECONTROL"}}) {
    const int value = api.system_metric(index);
    if (value == 0) continue;
    finding.detected = true;
    finding.evidence.push_back(std::string("GetSystemMetrics(") + name +
                               "): " + std::to_string(value));
  }
  if (api.system_metric(Win32Api::kRemoteSession) != 0) return finding;
  // A RemoteFX vGPU session reads local by the metric: a session other than the console's
  // ("glass") session is remote all the same. Without the value (older systems) the metric
  // stands alone.
  try {
    const auto glass = api.machine_dword_value(kTerminalServerKey, "GlassSessionId");
    if (!glass) return finding;
    const std::uint32_t session = api.current_session_id();
    if (session != *glass) {
      finding.detected = true;
      finding.evidence.push_back("session " + std::to_string(session) +
                                 " is not the console's (GlassSessionId " + std::to_string(*glass) +
                                 "): a Remote Desktop session");
    }
  } catch (const std::exception& e) {
    finding.evidence.push_back(std::string("GlassSessionId could not be compared: ") + e.what());
  }
  return finding;
}

}  // namespace vantorix
