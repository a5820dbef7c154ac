#include "monitoring/processes.h"

#include <exception>

#include "core/error_text.h"
#include "core/logger.h"
#include "core/utf8.h"

namespace vantorix {

BlockedProcessMatcher::BlockedProcessMatcher(const ProcessTables& tables) {
  for (std::string_view name : tables.ignore_processes) ignored_.insert(to_lower(name));
  // Rows that differ only in case fold to one key naming the same application.
  for (const BlockedAppRow& row : tables.blocked_apps)
    blocked_.emplace(to_lower(row.process), row.name);
}

std::optional<std::string_view> BlockedProcessMatcher::match(const std::string& folded_name) const {
  if (ignored_.count(folded_name) > 0) return std::nullopt;
  auto it = blocked_.find(folded_name);
  if (it == blocked_.end()) return std::nullopt;
  return it->second;
}

Json scan_processes(ProcessSource& source, const BlockedProcessMatcher& matcher) {
  Json hits = Json::array();
  std::unordered_set<std::string_view> reported;
  try {
    source.for_each([&](const ProcessInfo& process) {
      if (!process.name || process.name->empty()) return;
      std::string folded = to_lower(*process.name);
      std::optional<std::string_view> name = matcher.match(folded);
      if (!name || !reported.insert(*name).second) return;
      Json hit = Json::object();
      hit["process"] = folded;
      hit["name"] = *name;
      hit["pid"] = process.pid;
      hits.push_back(std::move(hit));
    });
  } catch (...) {
    log("  ⚠️ Process scan error: " + error_text(std::current_exception()));
  }
  return hits;
}

Json scan_processes(ProcessSource& source) {
  static const BlockedProcessMatcher matcher(ProcessTables{BLOCKED_APPS, IGNORE_PROCESSES});
  return scan_processes(source, matcher);
}

Json scan_processes() { return scan_processes(system_processes()); }

}  // namespace vantorix
