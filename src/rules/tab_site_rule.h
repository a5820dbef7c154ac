#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "config/site_domains.h"

namespace vantorix {

// The blocked site an open browser tab shows.
struct TabSite {
  const SiteDomainRow* row = nullptr;
  std::string matched;  // "host" or "title"
  std::string keyword;  // the domain or the title words that matched, as the table writes them
};

// Hosts first: a tab with a host is the site its host belongs to (the longest matching domain
// wins, so chat.openai.com is ChatGPT and not OpenAI), and nothing else whatever its title says.
// Only a tab without a host is judged by its title (SiteDomainRow). Nothing for any other tab.
std::optional<TabSite> site_of_tab(std::string_view title, std::string_view host);

}  // namespace vantorix
