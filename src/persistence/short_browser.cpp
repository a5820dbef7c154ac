#include <array>
#include <string_view>

#include "core/utf8.h"
#include "persistence/exam_data.h"

namespace vantorix {
namespace {

struct BrowserFragment {
  std::string_view fragment;
  std::string_view name;
};

// Walked in order, first hit wins: a Chromium-based Edge text also contains "chrome" and
// "safari", a Chrome text also contains "safari", and a Chromium-era Opera text contains "chrome".
constexpr std::array<BrowserFragment, 5> BROWSER_FRAGMENTS{{
    {"firefox", "Firefox"},
    {"edg", "Edge"},
    {"chrome", "Chrome"},
    {"safari", "Safari"},
    {"opera", "Opera"},
}};

constexpr std::size_t kUnknownBrowserShown = 30;

}  // namespace

std::string ExamPersistence::_short_browser(const std::optional<std::string>& user_agent) {
  if (!user_agent || user_agent->empty()) return "Unknown";
  const std::string lower = to_lower(*user_agent);
  for (const auto& row : BROWSER_FRAGMENTS) {
    if (lower.find(row.fragment) != std::string::npos) return std::string(row.name);
  }
  if (code_point_count(*user_agent) <= kUnknownBrowserShown) return *user_agent;
  return shorten(*user_agent, kUnknownBrowserShown);
}

}  // namespace vantorix
