#pragma once
#include <vector>

#include "rules/display_layout.h"
#include "platforms/windows/win32_api.h"

namespace vantorix {

// The monitors as EnumDisplayMonitors gave them, each with the number of connectors that show
// its picture: active paths that share an adapter and a source are one picture sent to several
// targets (a cloned display). A path's source is matched to a monitor by its GDI device name;
// a source whose name is unknown belongs to the only monitor when there is one.
std::vector<MonitorEntry> monitors_with_outputs(const std::vector<Win32Api::MonitorInfo>& monitors,
                                                const std::vector<Win32Api::DisplayPath>& paths);

}  // namespace vantorix
