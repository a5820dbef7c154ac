#pragma once
#include <string_view>
#include <vector>

#include "rules/display_layout.h"

namespace vantorix {

// The monitors of `xrandr --listmonitors`: lines " 0: +*eDP-1 1920/344x1080/194+0+0  eDP-1"
// (`*` marks the primary; the names after the geometry are the outputs the monitor is fed to).
// Throws std::runtime_error when the text has no "Monitors:" line or a monitor line that does
// not read.
std::vector<MonitorEntry> parse_xrandr_monitors(std::string_view text);

// The active outputs of `swaymsg -t get_outputs -r`, with their `rect`. Throws
// std::runtime_error when the text is not JSON or not a list.
std::vector<MonitorEntry> parse_sway_outputs(std::string_view text);

// The enabled monitors of `hyprctl monitors -j`; `mirrorOf` other than "none" names the
// monitor mirrored. Throws std::runtime_error when the text is not JSON or not a list.
std::vector<MonitorEntry> parse_hyprland_monitors(std::string_view text);

}  // namespace vantorix
