#include "rules/site_rules.h"

#include <string>
#include <unordered_set>

#include "config/blocked_sites.h"
#include "core/utf8.h"

namespace vantorix {
namespace {

using NameSet = std::unordered_set<std::string>;

NameSet folded(std::span<const std::string_view> names) {
  NameSet out;
  for (std::string_view n : names) out.insert(to_lower(n));
  return out;
}

// Walks every window the filter accepts and every BLOCKED_SITES row in order; the first window
// and the first row of each site decide its entry.
template <typename Accept, typename MakeValue>
Json apply_rule(const std::vector<WindowEntry>& windows, Accept accept, MakeValue make_value) {
  Json found = Json::object();
  for (const WindowEntry& w : windows) {
    if (!accept(w)) continue;
    for (const BlockedSiteRow& row : BLOCKED_SITES) {
      if (w.title_lower.find(row.keyword) == std::string::npos) continue;
      const std::string name(row.name);
      if (!found.contains(name)) found[name] = make_value(w, row);
    }
  }
  return found;
}

Json browser_tab_rule(const std::vector<WindowEntry>& windows, const NameSet& browsers) {
  return apply_rule(
      windows, [&](const WindowEntry& w) { return browsers.count(w.process) > 0; },
      [](const WindowEntry& w, const BlockedSiteRow& row) {
        Json hit = Json::object();
        hit["title"] = w.title;
        hit["browser"] = w.process;
        hit["keyword"] = row.keyword;
        return hit;
      });
}

}  // namespace

Json apply_browser_tab_rule(const std::vector<WindowEntry>& windows) {
  static const NameSet browsers = folded(BROWSERS);
  return browser_tab_rule(windows, browsers);
}

Json apply_browser_tab_rule(const std::vector<WindowEntry>& windows,
                            std::span<const std::string_view> browsers) {
  return browser_tab_rule(windows, folded(browsers));
}

Json apply_all_windows_rule(const std::vector<WindowEntry>& windows) {
  return apply_rule(
      windows, [](const WindowEntry&) { return true; },
      [](const WindowEntry& w, const BlockedSiteRow&) { return Json(w.title); });
}

}  // namespace vantorix
