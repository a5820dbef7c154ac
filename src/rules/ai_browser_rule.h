#pragma once
#include <span>
#include <string_view>

#include "config/ai_browsers.h"

namespace vantorix {

// The AI browser a process is, by its executable's name and, where the row asks, its path;
// nullptr for any other process.
const AiBrowserRow* ai_browser_of(std::string_view process_name, std::string_view exe_path,
                                  std::span<const AiBrowserRow> rows = AI_BROWSERS);

}  // namespace vantorix
