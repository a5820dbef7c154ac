#pragma once
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "config/blocked_apps.h"

namespace vantorix {

// One lower-case keyword looked for in window titles, and the site it reveals.
struct BlockedSiteRow {
  std::string_view keyword;
  std::string_view name;
};

// Walked in this order for every window; the first matching row of a site names its keyword.
extern const std::array<BlockedSiteRow, 94> BLOCKED_SITES;

// Process names of browsers on one system.
std::span<const std::string_view> browsers_for(TableSystem system);

// This build's system's browsers.
extern const std::span<const std::string_view> BROWSERS;

// Rows of BLOCKED_SITES: the number of tracked sites shown at start-up.
std::size_t blocked_site_count();

}  // namespace vantorix
