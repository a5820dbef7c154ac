#include "rules/tab_site_rule.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/ascii.h"
#include "core/text_words.h"

namespace vantorix {
namespace {

// Calls `fn` for each '|'-separated piece of `list` until it returns true.
template <typename Fn>
bool any_piece(std::string_view list, Fn fn) {
  while (!list.empty()) {
    const std::size_t bar = list.find('|');
    if (fn(list.substr(0, bar))) return true;
    if (bar == std::string_view::npos) break;
    list.remove_prefix(bar + 1);
  }
  return false;
}

bool host_in(std::string_view host, std::string_view domain) {
  if (host.size() == domain.size()) return ascii_iequals(host, domain);
  return host.size() > domain.size() && host[host.size() - domain.size() - 1] == '.' &&
         ascii_iequals(host.substr(host.size() - domain.size()), domain);
}

// What separates a page's own title from the site's name, or the parts of a title.
constexpr std::array<std::string_view, 7> kSeparators{
    " - ", " | ", " / ", " \xE2\x80\x93 ", " \xE2\x80\x94 ", " \xC2\xB7 ", " : "};

std::vector<std::string_view> title_parts(std::string_view title) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < title.size()) {
    const auto sep = std::find_if(kSeparators.begin(), kSeparators.end(), [&](std::string_view s) {
      return title.substr(i, s.size()) == s;
    });
    if (sep == kSeparators.end()) {
      ++i;
      continue;
    }
    parts.push_back(title.substr(start, i - start));
    i += sep->size();
    start = i;
  }
  parts.push_back(title.substr(start));
  return parts;
}

bool has_sequence(const std::vector<std::string>& words, const std::vector<std::string>& seq) {
  return !seq.empty() &&
         std::search(words.begin(), words.end(), seq.begin(), seq.end()) != words.end();
}

bool title_names(std::string_view title, const std::vector<std::string>& words,
                 std::string_view pattern) {
  if (pattern.front() != '~') return has_sequence(words, text_words(pattern));
  const std::vector<std::string> name = text_words(pattern.substr(1));
  const std::vector<std::string_view> parts = title_parts(title);
  return std::any_of(parts.begin(), parts.end(),
                     [&](std::string_view part) { return text_words(part) == name; });
}

}  // namespace

std::optional<TabSite> site_of_tab(std::string_view title, std::string_view host) {
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);  // the root's empty label
  if (!host.empty()) {
    std::optional<TabSite> best;
    for (const SiteDomainRow& row : SITE_DOMAINS) {
      any_piece(row.domains, [&](std::string_view domain) {
        if (host_in(host, domain) && (!best || domain.size() > best->keyword.size())) {
          best = TabSite{&row, "host", std::string(domain)};
        }
        return false;
      });
    }
    return best;
  }
  const std::vector<std::string> words = text_words(title);
  if (words.empty()) return std::nullopt;
  for (const SiteDomainRow& row : SITE_DOMAINS) {
    std::string_view hit;
    any_piece(row.titles, [&](std::string_view pattern) {
      if (!title_names(title, words, pattern)) return false;
      hit = pattern;
      return true;
    });
    if (!hit.empty()) {
      if (hit.front() == '~') hit.remove_prefix(1);
      return TabSite{&row, "title", std::string(hit)};
    }
  }
  return std::nullopt;
}

}  // namespace vantorix
