#pragma once
#include <string_view>
#include <vector>

#include "rules/display_layout.h"

namespace vantorix {

// The JavaScript for Automation script that lists the displays: the active ones, and those a
// hardware mirror set hides from the active list. It prints one line per display:
// "name<TAB>x<TAB>y<TAB>width<TAB>height<TAB>primary (1 or 0)<TAB>name of the display it mirrors",
// the last field empty for a display with its own picture. Positions are in the global
// coordinates with the main display's top-left corner at 0,0.
extern const std::string_view kDisplayScript;

// The displays in the display script's output. A line that is not seven fields with whole
// numbers where numbers belong throws std::runtime_error: the script is ours, so an odd line
// means something else answered.
std::vector<MonitorEntry> parse_display_script_output(std::string_view text);

}  // namespace vantorix
