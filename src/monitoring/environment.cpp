#include "monitoring/environment.h"

#include <mutex>

#include "core/log_excerpt.h"
#include "core/timestamps.h"
#include "platforms/platform_backend.h"

namespace vantorix {

const VirtualMachineVerdict& virtual_machine_verdict() {
  static std::once_flag once;
  static VirtualMachineVerdict verdict;
  std::call_once(once, [] { verdict = get_platform().virtual_machine(); });
  return verdict;
}

EnvironmentReport check_environment() {
  EnvironmentReport report;
  PlatformBackend& platform = get_platform();
  report.displays = platform.display_layout();
  report.virtual_machine = virtual_machine_verdict();
  report.remote_control = platform.remote_control();
  report.checked_at = iso_now();
  report.hidden_windows = platform.hidden_windows();
  report.integrity = check_integrity();
  return report;
}

std::string environment_line(const EnvironmentReport& report) {
  const DisplayLayout& d = report.displays;
  std::string line = "  Environment: ";
  if (d.source == "none") {
    line += "displays unknown";
  } else {
    const int n = d.count();
    line += std::to_string(n) + (n == 1 ? " display (" : " displays (") + d.source + "), " +
            (d.mirrored() ? "mirrored" : "not mirrored");
  }
  const VirtualMachineVerdict& vm = report.virtual_machine;
  line += "; virtual machine: ";
  line += vm.detected ? vm.vendor.value_or("yes") : (vm.evidence.empty() ? "unknown" : "none");
  const RemoteControlFinding& rc = report.remote_control;
  line += "; remote control: ";
  line += rc.detected ? log_value(rc.evidence.front()) : (rc.checked ? "none" : "unknown");
  return line;
}

Json environment_record(const EnvironmentReport& report, ChangeList changes) {
  Json record = Json::object();
  record["displays"] = displays_record(report.displays);
  Json vm = Json::object();
  vm["detected"] = report.virtual_machine.detected;
  vm["vendor"] = report.virtual_machine.vendor ? Json(*report.virtual_machine.vendor) : Json();
  vm["evidence"] = Json(report.virtual_machine.evidence);
  record["virtual_machine"] = std::move(vm);
  Json rc = Json::object();
  rc["detected"] = report.remote_control.detected;
  rc["evidence"] = Json(report.remote_control.evidence);
  record["remote_control"] = std::move(rc);
  record["checked_at"] = report.checked_at;
  record["changes"] = std::move(changes.changes);
  record["changes_dropped"] = changes.dropped;
  record["hidden_windows"] = hidden_windows_record(report.hidden_windows);
  record["integrity"] = integrity_member(report.integrity);
  return record;
}

}  // namespace vantorix
