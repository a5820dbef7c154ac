#pragma once
#include <span>
#include <string_view>
#include <vector>

#include "config/blocked_sites.h"
#include "core/json.h"
#include "rules/window_entry.h"

namespace vantorix {

// The browser-tab rule: windows of BROWSERS processes only; site display name -> SiteHit
// {title, browser, keyword}, first window and first matching row win.
Json apply_browser_tab_rule(const std::vector<WindowEntry>& windows);
// The same with another system's browser list (back-ends compiled for tests on this system).
Json apply_browser_tab_rule(const std::vector<WindowEntry>& windows,
                            std::span<const std::string_view> browsers);

// The all-windows rule: every window; site display name -> window title.
Json apply_all_windows_rule(const std::vector<WindowEntry>& windows);

}  // namespace vantorix
