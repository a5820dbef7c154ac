#include "platforms/windows/environment_probe.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "platforms/windows/display_topology.h"

namespace vantorix {
namespace {

constexpr const char* kBiosKey = "HARDWARE\\DESCRIPTION\\System\\BIOS";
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

DisplayLayout windows_display_layout(Win32Api& api) {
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
  bool paths_read = true;
  try {
    paths = api.active_display_paths();
  } catch (const std::exception& e) {
    // The monitors still stand; only cloned outputs go unseen.
    g_display_warning.failed(std::string("QueryDisplayConfig: ") + e.what());
    paths_read = false;
  }
  layout.monitors = monitors_with_outputs(monitors, paths);
  layout.source = "EnumDisplayMonitors";
  if (paths_read) g_display_warning.succeeded();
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
  return finding;
}

}  // namespace vantorix
