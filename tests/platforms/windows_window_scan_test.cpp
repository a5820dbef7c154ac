// The Windows window-title scans against the in-memory Win32 fake.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platforms/windows/windows_backend.h"
#include "support/captured_log.h"
#include "support/fake_win32_api.h"

namespace vantorix {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::FakeWin32Api;
using testing_support::logged_messages;

struct WindowScanTest : ::testing::Test {
  FakeWin32Api api;
  WindowsBackend backend{api, [] { return false; }};
};

TEST_F(WindowScanTest, VisibleTitledWindowsOfBrowsersAndOfAllProgramsAreMatched) {
  api.processes = {{10, "chrome.exe"}, {11, "firefox.exe"}, {12, "Telegram.exe"},
                   {13, "msedge.exe"}, {14, "Chrome.EXE"},  {15, "code.exe"}};
  api.windows = {
      {1, "Perplexity - first", 10},
      {2, "Zé", 10},                     // two characters (three bytes): not considered
      {3, "Zoë", 15},                    // three characters: considered
      {4, "Perplexity - second", 11},    // a later window never replaces the first
      {5, "Telegram - desktop", 12},     // not a browser: all-window scan only
      {6, "ChatGPT hidden", 10, false},  // invisible
      {7, "Claude", 13},                 // its process ends while the windows are listed
      {8, "Gmail", 10, true, true},      // destroyed: every call fails
      {9, "CHATGPT in Chrome.EXE", 14},
  };
  api.before_visit = [&](const FakeWin32Api::Window& w) {
    if (w.hwnd == 7) std::erase_if(api.processes, [](const auto& p) { return p.first == 13; });
  };

  Json tabs, titles;
  auto lines = logged_messages([&] {
    tabs = backend.scan_browser_tabs();
    titles = backend.scan_all_window_titles();
  });
  EXPECT_THAT(lines, IsEmpty());
  EXPECT_EQ(tabs.dump(), R"({"Perplexity":{"title":"Perplexity - first","browser":"chrome.exe",)"
                         R"("keyword":"perplexity"},"ChatGPT":{"title":"CHATGPT in Chrome.EXE",)"
                         R"("browser":"chrome.exe","keyword":"chatgpt"}})");
  EXPECT_EQ(titles.dump(), R"({"Perplexity":"Perplexity - first","Telegram":"Telegram - desktop",)"
                           R"("Claude":"Claude","ChatGPT":"CHATGPT in Chrome.EXE"})");
  // Owners are looked up for the browser scan only, and only for visible titled windows:
  // 1, 3, 4, 5, 7 (gone), 9.
  EXPECT_EQ(api.image_name_lookups, 6);
}

TEST_F(WindowScanTest, EnumerationFailuresAreLoggedThreeTimesInALifeAndKeepEarlierWindows) {
  api.processes = {{10, "chrome.exe"}};
  api.windows = {{1, "ChatGPT", 10}, {2, "Claude", 10}};
  const std::string warning = "  Warning: Window enumeration error: [WinError 5] fake failure";
  std::vector<std::string> lines;
  for (int scan = 1; scan <= 5; ++scan) {
    // The third scan succeeds: the count still goes on.
    api.enum_error = scan == 3 ? 0 : FakeWin32Api::kAccessDenied;
    api.enum_fails_after = 1;
    Json tabs;
    auto logged = logged_messages([&] { tabs = backend.scan_browser_tabs(); });
    lines.insert(lines.end(), logged.begin(), logged.end());
    EXPECT_TRUE(tabs.contains("ChatGPT")) << scan;
    EXPECT_EQ(tabs.contains("Claude"), scan == 3) << scan;
  }
  EXPECT_THAT(lines, ElementsAre(warning, warning, warning));
  EXPECT_EQ(backend.windows().enum_error_count(), 4);

  // The all-window scan logs every failure and answers what it found before it.
  api.enum_error = FakeWin32Api::kAccessDenied;
  for (int scan = 0; scan < 4; ++scan) {
    Json titles;
    EXPECT_THAT(logged_messages([&] { titles = backend.scan_all_window_titles(); }),
                ElementsAre("  Warning: All-window scan error: [WinError 5] fake failure"));
    EXPECT_EQ(titles.dump(), R"({"ChatGPT":"ChatGPT"})");
  }
  EXPECT_EQ(backend.windows().enum_error_count(), 4);
}

TEST_F(WindowScanTest, NoWindowsGiveEmptyMaps) {
  EXPECT_EQ(backend.scan_browser_tabs(), Json::object());
  EXPECT_EQ(backend.scan_all_window_titles(), Json::object());
}

}  // namespace
}  // namespace vantorix
