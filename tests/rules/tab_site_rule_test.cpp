// Which blocked site an open browser tab shows: its host first, its title by whole words only
// where it has no host.
#include "rules/tab_site_rule.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "config/blocked_sites.h"
#include "core/text_words.h"

namespace vantorix {
namespace {

TEST(TabSiteRule, HostsFirstTitlesByWholeWords) {
  struct Case {
    const char* title;
    const char* host;
    const char* site;  // "" for no finding
    const char* matched;
    const char* keyword;
  };
  const std::vector<Case> cases = {
      // By host: the domain or any of its subdomains; the longest domain decides.
      {"ChatGPT", "chatgpt.com", "ChatGPT", "host", "chatgpt.com"},
      {"New chat", "chat.openai.com", "ChatGPT", "host", "chat.openai.com"},
      {"API reference", "platform.openai.com", "OpenAI", "host", "openai.com"},
      {"New chat", "claude.ai", "Claude", "host", "claude.ai"},
      {"Gemini", "gemini.google.com", "Google Gemini", "host", "gemini.google.com"},
      {"Ask anything", "www.perplexity.ai", "Perplexity", "host", "perplexity.ai"},
      {"Assistant", "poe.com", "Poe", "host", "poe.com"},
      {"Inbox (3) - alice.smith@gmail.com - Gmail", "mail.google.com", "Gmail", "host",
       "mail.google.com"},
      {"my divorce letter - Google Docs", "docs.google.com", "Google Docs", "host",
       "docs.google.com"},
      {"Files", "www.dropbox.com", "Dropbox", "host", "dropbox.com"},
      {"Home", "x.com", "Twitter/X", "host", "x.com"},
      {"Home", "mobile.x.com", "Twitter/X", "host", "x.com"},
      {"Chat", "chatgpt.com.", "ChatGPT", "host", "chatgpt.com"},
      // A host that is not a site's is no finding, whatever its title says.
      {"Home", "notx.com", "", "", ""},
      {"ChatGPT", "chatgpt.com.example.net", "", "", ""},
      {"chatgpt - Google Search", "www.google.com", "", "", ""},
      {"Claude Monet - Wikipedia", "en.wikipedia.org", "", "", ""},
      {"Premier League teams - BBC Sport", "www.bbc.co.uk", "", "", ""},
      {"Weather outlook - Met Office", "www.metoffice.gov.uk", "", "", ""},
      {"Edgar Allan Poe", "en.wikipedia.org", "", "", ""},
      {"Math exam", "exam.example", "", "", ""},
      // No host (a saved page, a browser's own page): the title, by whole words.
      {"Claude Monet - Wikipedia", "", "", "", ""},
      {"Premier League teams - BBC Sport", "", "", "", ""},
      {"Weather outlook - Met Office", "", "", "", ""},
      {"Edgar Allan Poe", "", "", "", ""},
      {"Claudette's blog", "", "", "", ""},
      {"Reading list", "", "", "", ""},
      {"ChatGPT", "", "ChatGPT", "title", "chatgpt"},
      {"ChatGPT4 tips and tricks", "", "ChatGPT", "title", "chatgpt"},
      {"Claude", "", "Claude", "title", "claude"},
      {"Quarterly report - Claude", "", "Claude", "title", "claude"},
      {"Poe", "", "Poe", "title", "poe"},
      {"Calendar | Microsoft Teams", "", "Microsoft Teams", "title", "microsoft teams"},
      {"Chat | Teams", "", "Microsoft Teams", "title", "teams"},
      {"Mail - Outlook", "", "Outlook", "title", "outlook"},
      {"my divorce letter - Google Docs", "", "Google Docs", "title", "google docs"},
      {"Home / X", "", "Twitter/X", "title", "x"},
      {"QUIZLET flashcards", "", "Quizlet", "title", "quizlet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title) + " at " + c.host);
    const std::optional<TabSite> hit = site_of_tab(c.title, c.host);
    ASSERT_EQ(hit.has_value(), *c.site != '\0');
    if (!hit) continue;
    EXPECT_EQ(hit->row->site, c.site);
    EXPECT_EQ(hit->matched, c.matched);
    EXPECT_EQ(hit->keyword, c.keyword);
  }
}

std::vector<std::string_view> pieces(std::string_view list) {
  std::vector<std::string_view> out;
  while (!list.empty()) {
    const std::size_t bar = list.find('|');
    out.push_back(list.substr(0, bar));
    if (bar == std::string_view::npos) break;
    list.remove_prefix(bar + 1);
  }
  return out;
}

// Every site of the blocked-sites table whose keywords give its address has a row here, under
// the same display name, with a domain that the keyword begins.
TEST(TabSiteRule, EveryBlockedSiteWithAnAddressHasItsDomains) {
  std::set<std::string_view> sites;
  for (const SiteDomainRow& row : SITE_DOMAINS) {
    EXPECT_TRUE(sites.insert(row.site).second) << row.site << " twice";
    EXPECT_FALSE(row.titles.empty()) << row.site;
    bool named = false;
    for (const BlockedSiteRow& b : BLOCKED_SITES) named = named || b.name == row.site;
    EXPECT_TRUE(named) << row.site << " is no site of BLOCKED_SITES";
    for (std::string_view domain : pieces(row.domains)) {
      EXPECT_EQ(domain.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-"),
                std::string_view::npos)
          << domain;
      EXPECT_NE(domain.find('.'), std::string_view::npos) << domain;
    }
    for (std::string_view title : pieces(row.titles)) {
      EXPECT_FALSE(text_words(title.front() == '~' ? title.substr(1) : title).empty()) << title;
    }
  }
  for (const BlockedSiteRow& b : BLOCKED_SITES) {
    // A host with a path: the host alone cannot tell Bing Chat from a search.
    if (b.keyword.find('.') == std::string_view::npos || b.keyword == "bing.com/chat") continue;
    bool found = false;
    for (const SiteDomainRow& row : SITE_DOMAINS) {
      if (row.site != b.name) continue;
      for (std::string_view domain : pieces(row.domains)) {
        found = found || domain.substr(0, b.keyword.size()) == b.keyword;
      }
    }
    EXPECT_TRUE(found) << b.keyword << " (" << b.name << ") has no domain";
  }
}

}  // namespace
}  // namespace vantorix
