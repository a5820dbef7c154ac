// The window script's output parse and the browser-process fallback, on fixed inputs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "config/blocked_sites.h"
#include "core/utf8.h"
#include "platforms/macos/window_script.h"

namespace vantorix {
namespace {

struct Parsed {
  std::string title;
  std::string process;
  std::int64_t pid;
  bool operator==(const Parsed&) const = default;
};

std::vector<Parsed> parse(std::string_view text) {
  std::vector<Parsed> out;
  for (const WindowEntry& w : parse_window_script_output(text)) {
    EXPECT_FALSE(w.wid || w.hwnd) << "macOS entries carry no window id";
    EXPECT_EQ(w.title_lower, to_lower(w.title));
    out.push_back(Parsed{w.title, w.process, w.pid.value_or(-1)});
  }
  return out;
}

struct ParseCase {
  const char* what;
  std::string_view printed;
  std::vector<Parsed> expected;
};

class WindowScriptParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(WindowScriptParse, FollowsTheItemRules) {
  EXPECT_EQ(parse(GetParam().printed), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowScriptParse,
    ::testing::Values(
        ParseCase{"two processes, trimmed, name lower-cased",
                  "  512|Safari|ChatGPT - Safari, 77 | Google Chrome | Docs \n",
                  {{"ChatGPT - Safari", "safari", 512}, {"Docs", "google chrome", 77}}},
        ParseCase{"a title holding \", \" is cut there; the rest has no bars and is skipped",
                  "1|Safari|Hello, world - Safari, 2|Mail|Inbox",
                  {{"Hello", "safari", 1}, {"Inbox", "mail", 2}}},
        ParseCase{"a title keeps further bars", "3|Firefox|a | b|c", {{"a | b|c", "firefox", 3}}},
        ParseCase{"a non-numeric pid is skipped",
                  "x1|Safari|One, 4a|Safari|Two, 5|Safari|Three",
                  {{"Three", "safari", 5}}},
        ParseCase{"fewer than three parts and empty titles are skipped",
                  "6|Safari, 7|Safari|   , 8|Notes|ok",
                  {{"ok", "notes", 8}}},
        ParseCase{"blank output gives nothing", " \n ", {}},
        ParseCase{"non-ASCII names fold to lower case",
                  "9|ÉDITEUR|Über ChatGPT",
                  {{"Über ChatGPT", "éditeur", 9}}}));

class ListedProcesses : public ProcessSource {
 public:
  explicit ListedProcesses(std::vector<ProcessInfo> list, bool fail_after = false)
      : list_(std::move(list)), fail_after_(fail_after) {}
  void for_each(const std::function<void(const ProcessInfo&)>& visit) override {
    for (const auto& p : list_) visit(p);
    if (fail_after_) throw std::runtime_error("listing failed");
  }

 private:
  std::vector<ProcessInfo> list_;
  bool fail_after_;
};

TEST(BrowserProcessFallback, OneEntryPerBrowserProcessInListingOrder) {
  ListedProcesses procs({{10, "launchd"},
                         {11, "Safari"},
                         {12, std::nullopt},
                         {13, ""},
                         {14, "Google Chrome Helper"},
                         {15, "safari"}},
                        /*fail_after=*/true);
  auto windows = browser_process_windows(procs, browsers_for(TableSystem::kMacos));
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_EQ(windows[0].title, "Safari");
  EXPECT_EQ(windows[0].title_lower, "safari");
  EXPECT_EQ(windows[0].process, "safari");
  EXPECT_EQ(windows[0].pid, 11);
  EXPECT_EQ(windows[1].title, "Google Chrome Helper");
  EXPECT_EQ(windows[1].process, "google chrome helper");
  EXPECT_EQ(windows[2].pid, 15);
}

TEST(BrowserProcessFallback, NothingWithoutABrowser) {
  ListedProcesses procs({{1, "Finder"}, {2, "Terminal"}});
  EXPECT_TRUE(browser_process_windows(procs, browsers_for(TableSystem::kMacos)).empty());
}

TEST(WindowScript, JoinsThePidAsTextAndAsksForForegroundProcesses) {
  // Joined to a text directly, AppleScript's integer would turn the item into a list.
  EXPECT_THAT(std::string(kWindowScript),
              ::testing::HasSubstr(R"((procPID as text) & "|" & procName & "|" & winTitle)"));
  EXPECT_THAT(std::string(kWindowScript),
              ::testing::HasSubstr("every process whose background only is false"));
}

}  // namespace
}  // namespace vantorix
