#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "rules/display_layout.h"

namespace vantorix {

// The monitors of `xrandr --listactivemonitors`: lines
// " 0: +*eDP-1 1920/344x1080/194+0+0  eDP-1" (`*` marks the primary; the names after the
// geometry are the outputs the monitor is fed to). With the outputs' CRTCs, a monitor's outputs
// count as displays only where they share a CRTC (a mirror); outputs on CRTCs of their own are
// tiles of one display. Without them each listed output counts. Throws std::runtime_error when
// the text has no "Monitors:" line or a monitor line that does not read.
std::vector<MonitorEntry> parse_xrandr_monitors(
    std::string_view text, const std::map<std::string, std::string>& crtcs = {});

// Each output's CRTC from `xrandr --current --verbose` (its "CRTC:" line), by output name.
std::map<std::string, std::string> parse_xrandr_crtcs(std::string_view text);

// The active outputs of `swaymsg -t get_outputs -r`, with their `rect`. Throws
// std::runtime_error when the text is not JSON or not a list.
std::vector<MonitorEntry> parse_sway_outputs(std::string_view text);

// The enabled monitors of `hyprctl monitors all -j`, and those that mirror another: `mirrorOf`
// other than "none" is the id of the monitor mirrored, given here by its name. Throws
// std::runtime_error when the text is not JSON or not a list.
std::vector<MonitorEntry> parse_hyprland_monitors(std::string_view text);

}  // namespace vantorix
