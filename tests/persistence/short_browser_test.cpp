#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "persistence/exam_data.h"

namespace vantorix {
namespace {

struct ShortBrowserCase {
  std::optional<std::string> user_agent;
  std::string expected;
};

std::string repeat(const std::string& piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

const std::vector<ShortBrowserCase> kCases = {
    {std::nullopt, "Unknown"},
    {"", "Unknown"},
    {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Chrome/120.0.0.0 Safari/537.36 Edg/120.0.2210.91",
     "Edge"},
    {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
     "Safari/537.36",
     "Chrome"},
    {"Mozilla/5.0 (Macintosh; Intel Mac OS X 14_2) AppleWebKit/605.1.15 (KHTML, like Gecko) "
     "Version/17.2 Safari/605.1.15",
     "Safari"},
    {"Mozilla/5.0 (X11; Linux x86_64; rv:121.0) Gecko/20100101 Firefox/121.0", "Firefox"},
    // Chromium-era Opera carries "Chrome" and is named so; only the old engine says Opera alone.
    {"Mozilla/5.0 (Windows NT 10.0) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 "
     "Safari/537.36 OPR/106.0",
     "Chrome"},
    {"Opera/9.80 (X11; Linux x86_64) Presto/2.12.388 Version/12.16", "Opera"},
    {"FIREFOX SAFARI", "Firefox"},   // matched on a lower-cased copy, table order first
    {"Lynx/2.8.9r", "Lynx/2.8.9r"},  // 11 characters, no fragment
    {repeat("x", 30), repeat("x", 30)},
    {repeat("x", 31), repeat("x", 30) + "..."},
    // Counted in code points, not bytes: 30 two-byte characters are kept whole.
    {repeat("\xC3\xA9", 30), repeat("\xC3\xA9", 30)},
    {repeat("\xC3\xA9", 31), repeat("\xC3\xA9", 30) + "..."},
};

TEST(ShortBrowser, NamesAndShortensUserAgents) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.user_agent.value_or("<none>"));
    EXPECT_EQ(ExamPersistence::_short_browser(c.user_agent), c.expected);
  }
}

}  // namespace
}  // namespace vantorix
