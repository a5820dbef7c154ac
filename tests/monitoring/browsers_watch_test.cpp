// The session's browser changes: each finding once, oldest first, the first and the latest 25
// kept; unreadable sources warned about once per kind.
#include "monitoring/browsers_watch.h"

#include <gtest/gtest.h>

namespace vantorix {
namespace {

BrowsersReport with_tabs(const std::vector<std::string>& sites, const std::string& at) {
  BrowsersReport r;
  for (const auto& site : sites) {
    r.open_tabs.push_back({"Chrome", "Default", site, "", "k", site});
  }
  r.checked_at = at;
  return r;
}

TEST(BrowsersWatch, EachNewFindingOnceFromTheSessionsStart) {
  BrowsersWatch watch;
  EXPECT_TRUE(watch.observe(1, false, with_tabs({"ChatGPT"}, "t0")).empty())
      << "nothing outside a session";
  EXPECT_EQ(watch.observe(1, true, with_tabs({"ChatGPT"}, "t1")),
            std::vector<std::string>{"  ⚠️ Browser: ChatGPT tab open in Chrome (Default)"});
  EXPECT_TRUE(watch.observe(1, true, with_tabs({"ChatGPT"}, "t2")).empty());
  BrowsersReport more = with_tabs({"ChatGPT", "Claude"}, "t3");
  more.automation.push_back({"Chromium", 42, {"--remote-debugging-port=0"}});
  more.ai_browsers.push_back({"Perplexity Comet", 43, "comet.exe"});
  more.ai_extensions.push_back(
      {"Firefox", "work", {"id", "Merlin", "2", false, false}, {"Merlin", "assistant"}});
  auto lines = watch.observe(1, true, more);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "  ⚠️ Browser: Merlin extension \"Merlin\" in Firefox (work), disabled",
                       "  ⚠️ Browser: Claude tab open in Chrome (Default)",
                       "  ⚠️ Browser: Chromium (pid 42) started for remote control: "
                       "--remote-debugging-port=0",
                       "  ⚠️ Browser: Perplexity Comet running (comet.exe, pid 43)"}));
  Json changes = watch.changes(1, true);
  ASSERT_EQ(changes.size(), 5u);
  EXPECT_EQ(changes[0].dump(),
            R"j({"at":"t1","what":"open_tab","detail":"ChatGPT tab open in Chrome (Default)"})j");
  std::vector<std::string> whats;
  for (const Json& c : changes) whats.push_back(c["what"]);
  EXPECT_EQ(whats, (std::vector<std::string>{"open_tab", "ai_extension", "open_tab", "automation",
                                             "ai_browser"}));
  EXPECT_EQ(changes[4]["at"], "t3");

  EXPECT_EQ(watch.changes(2, true), Json::array()) << "another session's";
  EXPECT_EQ(watch.observe(2, true, with_tabs({"ChatGPT"}, "t4")).size(), 1u)
      << "a new session sees its findings afresh";
  watch.observe(2, false, with_tabs({}, "t5"));
  EXPECT_EQ(watch.changes(2, false), Json::array());
}

TEST(BrowsersWatch, KeepsTheFirstAndTheLatestTwentyFive) {
  BrowsersWatch watch;
  int logged = 0;
  for (int i = 0; i < 80; ++i) {
    logged += static_cast<int>(
        watch.observe(1, true, with_tabs({"site " + std::to_string(i)}, std::to_string(i))).size());
  }
  EXPECT_EQ(logged, 80);
  Json changes = watch.changes(1, true);
  ASSERT_EQ(changes.size(), 50u);
  EXPECT_EQ(changes[0]["at"], "0");
  EXPECT_EQ(changes[24]["at"], "24");
  EXPECT_EQ(changes[25]["at"], "55");
  EXPECT_EQ(changes[49]["at"], "79");
}

TEST(BrowserWarnings, OncePerKindNotPerScan) {
  BrowserWarnings warnings;
  BrowsersReport r;
  BrowserProfile a;
  a.browser = "Chrome";
  a.profile = "Default";
  a.sources = {{"extensions", "read"}, {"tabs", "unreadable: not an SNSS file"}};
  BrowserProfile b = a;
  b.profile = "Profile 1";
  r.profiles = {a, b};
  r.processes_problem = "cannot list /proc";
  EXPECT_EQ(warnings.lines(r),
            (std::vector<std::string>{
                "  Warning: Browser tabs of Chrome (Default) unreadable: not an SNSS file",
                "  Warning: Browser check: processes unreadable: cannot list /proc"}));
  EXPECT_TRUE(warnings.lines(r).empty()) << "the next scan";
  r.profiles[0].sources[0].status = "unreadable: manifest.json is not JSON";
  EXPECT_EQ(warnings.lines(r),
            std::vector<std::string>{"  Warning: Browser extensions of Chrome (Default) "
                                     "unreadable: manifest.json is not JSON"});
}

}  // namespace
}  // namespace vantorix
