#pragma once
#include <vector>

#include "platforms/linux/window_parsing.h"
#include "platforms/platform_backend.h"

namespace vantorix {

// The desktop's top-level windows, from `wmctrl -lp`, or from `xdotool` when wmctrl is
// missing or timed out. Throws std::runtime_error when a tool fails (non-zero exit of the
// listing, a program that cannot be started, a process id that is not a number).
std::vector<WindowEntry> list_desktop_windows(const ProcessNameLookup& name_of);

}  // namespace vantorix
