#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "config/blocked_apps.h"
#include "core/json.h"
#include "platforms/process_list.h"

namespace vantorix {

// One system's process tables with their names folded to lower case, for two hash lookups per
// process.
class BlockedProcessMatcher {
 public:
  explicit BlockedProcessMatcher(const ProcessTables& tables);

  // The display name for a lower-case process name, or nothing when it is ignored or not blocked.
  std::optional<std::string_view> match(const std::string& folded_name) const;

 private:
  std::unordered_set<std::string> ignored_;
  std::unordered_map<std::string, std::string_view> blocked_;
};

// BlockedAppHit list {process, name, pid}: first listed process per display name wins. A failing
// listing is logged and ends the walk with the hits found so far.
Json scan_processes(ProcessSource& source, const BlockedProcessMatcher& matcher);
// With this build's system's tables.
Json scan_processes(ProcessSource& source);
Json scan_processes();

}  // namespace vantorix
