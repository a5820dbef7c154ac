#include "rules/site_rules.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "config/blocked_sites.h"
#include "core/utf8.h"

namespace vantorix {
namespace {

WindowEntry window(const std::string& title, const std::string& process) {
  WindowEntry w;
  w.title = title;
  w.title_lower = to_lower(title);
  w.process = process;
  w.pid = 100;
  return w;
}

Json site_hit(const std::string& title, const std::string& browser, const std::string& keyword) {
  Json h = Json::object();
  h["title"] = title;
  h["browser"] = browser;
  h["keyword"] = keyword;
  return h;
}

std::vector<std::string> keys_of(const Json& map) {
  std::vector<std::string> out;
  for (auto it = map.begin(); it != map.end(); ++it) out.push_back(it.key());
  return out;
}

// The rules with the Linux browser list, whatever system runs the tests.
Json linux_tabs(const std::vector<WindowEntry>& windows) {
  return apply_browser_tab_rule(windows, browsers_for(TableSystem::kLinux));
}

TEST(SiteRules, BrowserWindowGivesHitAndAllWindowsGivesTitle) {
  std::vector<WindowEntry> windows{window("ChatGPT", "firefox")};
  Json tabs = linux_tabs(windows);
  Json all = apply_all_windows_rule(windows);
  EXPECT_EQ(tabs.dump(), Json({{"ChatGPT", site_hit("ChatGPT", "firefox", "chatgpt")}}).dump());
  EXPECT_EQ(all.dump(), Json({{"ChatGPT", "ChatGPT"}}).dump());
}

TEST(SiteRules, OneWindowAddsSitesInTableOrder) {
  std::vector<WindowEntry> windows{window("Claude vs ChatGPT - Mozilla Firefox", "firefox")};
  EXPECT_EQ(keys_of(linux_tabs(windows)), (std::vector<std::string>{"ChatGPT", "Claude"}));
  EXPECT_EQ(keys_of(apply_all_windows_rule(windows)),
            (std::vector<std::string>{"ChatGPT", "Claude"}));
}

struct KeywordCase {
  std::string title;
  std::string site;
  std::string keyword;  // "" when the site must be absent
  friend void PrintTo(const KeywordCase& c, std::ostream* os) {
    *os << '"' << c.title << "\" -> " << c.site;
  }
};

class FirstMatchingRow : public testing::TestWithParam<KeywordCase> {};

TEST_P(FirstMatchingRow, DecidesTheKeyword) {
  const KeywordCase& c = GetParam();
  Json tabs = linux_tabs({window(c.title, "chromium")});
  if (c.keyword.empty()) {
    EXPECT_FALSE(tabs.contains(c.site)) << tabs.dump();
  } else {
    ASSERT_TRUE(tabs.contains(c.site)) << tabs.dump();
    EXPECT_EQ(tabs[c.site]["keyword"], c.keyword);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Titles, FirstMatchingRow,
    testing::Values(KeywordCase{"New chat - claude - Chromium", "Claude", "claude"},
                    KeywordCase{"Claude.ai: Projects", "Claude", "claude"},
                    KeywordCase{"Slack - general - Chromium", "Slack", "slack -"},
                    KeywordCase{"Slack- general", "Slack", ""},
                    KeywordCase{"FLASHCARDS | QUIZLET", "Quizlet", "quizlet"},
                    KeywordCase{"Messenger - Inbox", "Messenger", "messenger -"},
                    KeywordCase{"Messenger - Inbox", "Facebook Messenger", ""},
                    KeywordCase{"messenger.com/t/42", "Facebook Messenger", "messenger.com"},
                    KeywordCase{"Inbox - Outlook - Chromium", "Outlook", "outlook -"},
                    KeywordCase{"Inbox - outlook.live.com", "Outlook", "outlook.live"},
                    KeywordCase{"Home / X.COM", "Twitter/X", "x.com"},
                    KeywordCase{"Untitled - Google Docs", "Google Docs", "google docs"}));

TEST(SiteRules, FirstListedWindowDecidesTheEntry) {
  std::vector<WindowEntry> windows{window("Perplexity - first", "firefox"),
                                   window("Perplexity - second", "chromium")};
  Json tabs = linux_tabs(windows);
  Json all = apply_all_windows_rule(windows);
  EXPECT_EQ(tabs["Perplexity"]["title"], "Perplexity - first");
  EXPECT_EQ(tabs["Perplexity"]["browser"], "firefox");
  EXPECT_EQ(all["Perplexity"], "Perplexity - first");
}

TEST(SiteRules, NonBrowserWindowsCountOnlyForAllWindows) {
  std::vector<WindowEntry> windows{window("Telegram - Study group", "telegram-desktop"),
                                   window("Chegg Study", "palemoon"),
                                   window("Discord - Friends", "")};
  EXPECT_TRUE(linux_tabs(windows).empty());
  EXPECT_EQ(apply_all_windows_rule(windows).dump(), Json({{"Telegram", "Telegram - Study group"},
                                                          {"Chegg", "Chegg Study"},
                                                          {"Discord", "Discord - Friends"}})
                                                        .dump());
}

TEST(SiteRules, NoWindowsGiveEmptyMaps) {
  EXPECT_TRUE(apply_browser_tab_rule({}).is_object());
  EXPECT_TRUE(apply_browser_tab_rule({}).empty());
  EXPECT_TRUE(apply_all_windows_rule({}).is_object());
  EXPECT_TRUE(apply_all_windows_rule({}).empty());
}

TEST(SiteRules, DefaultBrowserListIsThisSystems) {
  std::vector<WindowEntry> windows;
  for (TableSystem system : {TableSystem::kWindows, TableSystem::kMacos, TableSystem::kLinux}) {
    for (std::string_view browser : browsers_for(system)) {
      windows.push_back(window("Chegg via " + std::string(browser), std::string(browser)));
    }
  }
  Json expected = apply_browser_tab_rule(windows, browsers_for(THIS_SYSTEM));
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(apply_browser_tab_rule(windows).dump(), expected.dump());
}

TEST(SiteRules, AnotherSystemsBrowserList) {
  std::vector<WindowEntry> windows{window("Gmail - Inbox", "chrome.exe"),
                                   window("Brainly", "chrome")};
  Json windows_tabs = apply_browser_tab_rule(windows, browsers_for(TableSystem::kWindows));
  EXPECT_EQ(windows_tabs.dump(),
            Json({{"Gmail", site_hit("Gmail - Inbox", "chrome.exe", "gmail")}}).dump());
  Json mac_tabs = apply_browser_tab_rule({window("Replit", "google chrome")},
                                         browsers_for(TableSystem::kMacos));
  EXPECT_EQ(keys_of(mac_tabs), std::vector<std::string>{"Replit"});
}

}  // namespace
}  // namespace vantorix
