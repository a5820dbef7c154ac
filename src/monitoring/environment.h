#pragma once
#include <string>

#include "core/json.h"
#include "monitoring/change_log.h"
#include "monitoring/integrity.h"
#include "platforms/environment_checks.h"
#include "rules/hidden_window_rule.h"

namespace vantorix {

// What the environment checks found at one moment.
struct EnvironmentReport {
  DisplayLayout displays;
  VirtualMachineVerdict virtual_machine;
  RemoteControlFinding remote_control;
  std::string checked_at;
  HiddenWindowList hidden_windows;
  IntegrityReport integrity;
};

// Displays and remote control found afresh through this system's back-end; the virtual-machine
// verdict as taken once (on first use, normally at start-up).
EnvironmentReport check_environment();
const VirtualMachineVerdict& virtual_machine_verdict();

// The start-up line: "  Environment: 1 display (xrandr), not mirrored; virtual machine: none;
// remote control: none".
std::string environment_line(const EnvironmentReport& report);

// The /environment reply: displays, virtual_machine, remote_control, checked_at, changes,
// changes_dropped, hidden_windows, integrity.
Json environment_record(const EnvironmentReport& report, ChangeList changes);

}  // namespace vantorix
