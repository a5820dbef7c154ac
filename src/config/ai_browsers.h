#pragma once
#include <span>
#include <string_view>

#include "core/target_system.h"

namespace vantorix {

// A browser with an AI assistant built in, known by its executable. Where the bare executable
// name could be another program's ("comet", "opera"), `path_fragment` must also appear in the
// executable's path (compared without regard to ASCII case, with `/` for every separator).
struct AiBrowserRow {
  std::string_view name;     // the product, as the site would name it
  std::string_view process;  // the executable name as the process listing gives it
  std::string_view path_fragment;
};

// One system's AI browsers.
std::span<const AiBrowserRow> ai_browsers_for(TableSystem system);

// This build's system's.
extern const std::span<const AiBrowserRow> AI_BROWSERS;

}  // namespace vantorix
