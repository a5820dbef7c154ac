#pragma once
#include <array>
#include <string_view>

namespace vantorix {

// How an open browser tab shows a site of BLOCKED_SITES, for the browser report (the window-title
// scan keeps BLOCKED_SITES' own keywords). One row per site that has a web address of its own.
//
// `domains`: '|'-separated host names; a tab is the site's when its host is one of them or ends
// in "." and one of them. Sites that share their host with everything else (Bing Chat on
// bing.com, GitHub Copilot on github.com) have none: a host alone cannot tell them.
// `titles`: '|'-separated names that a tab's title must hold as whole words, looked at only when
// the tab has no host (a saved page, a browser's own page): "google docs" the words in this
// order; "~claude" a name that is also an ordinary word or name ("Claude Monet", "Premier League
// teams", "Weather outlook", "Edgar Allan Poe"): it counts only as the whole title or as one whole
// part of it between the separators browsers and sites put in titles (" - ", " | ", " / ", ...).
struct SiteDomainRow {
  std::string_view site;  // the display name, as in BLOCKED_SITES
  std::string_view domains;
  std::string_view titles;
};

extern const std::array<SiteDomainRow, 63> SITE_DOMAINS;

}  // namespace vantorix
