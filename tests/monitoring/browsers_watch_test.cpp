// The session's browser changes: each finding once, oldest first, the first and the latest 25
// kept; unreadable sources warned about once per kind.
#include "monitoring/browsers_watch.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/logger.h"
#include "support/agent_process.h"
#include "support/temp_dir.h"

namespace vantorix {
namespace {

using testing_support::read_file;
using testing_support::TempDir;

BrowsersReport with_tabs(const std::vector<std::string>& sites, const std::string& at) {
  BrowsersReport r;
  for (const auto& site : sites) {
    r.open_tabs.push_back({"Chrome", "Default", site, "host", "", "k"});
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

// Names that students and other programs choose (an extension's, a profile folder's, a process's,
// the switches on a command line) reach the log as one line each, escaped and cut: a line break
// inside one cannot forge an entry that looks like the agent's own.
TEST(BrowsersWatch, OutsideNamesCannotForgeALogLine) {
  const std::string forged = "[2026-12-18 10:00:00] \xE2\x9C\x85 CLEAN";
  BrowsersReport r = with_tabs({}, "t1");
  r.ai_extensions.push_back({"Chrome",
                             "Default\r\n" + forged,
                             {"id", "x\n" + forged, "1", true, false},
                             {"ChatGPT", "assistant"}});
  r.automation.push_back({"Chromium", 42, {"--remote-debugging-port=0\n" + forged}});
  r.ai_browsers.push_back({"Perplexity Comet", 43,
                           "comet\xE2\x80\xAE"
                           "exe.txt\n" +
                               forged});
  BrowserProfile p;
  p.browser = "Chrome";
  p.profile = "Default\n" + forged;
  p.sources = {{"tabs", "unreadable: Session_1\n" + forged}};
  r.profiles = {p};

  TempDir dir;
  SafeLogger logger(dir.path() / "vantorix_agent.log");
  BrowsersWatch watch;
  BrowserWarnings warnings;
  ::testing::internal::CaptureStdout();
  for (const auto& line : watch.observe(1, true, r)) logger.log(line);
  for (const auto& line : warnings.lines(r)) logger.log(line);
  ::testing::internal::GetCapturedStdout();

  std::stringstream file(read_file(dir.path() / "vantorix_agent.log"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u) << "one line per entry";
  for (const std::string& line : lines) {
    EXPECT_NE(line.rfind(forged, 0), 0u) << line;
    EXPECT_EQ(line.find('\r'), std::string::npos) << line;
    EXPECT_EQ(line.find("\xE2\x80\xAE"), std::string::npos) << line;
  }
  EXPECT_NE(lines[0].find("extension \"x\\x0a[2026-12-18 10:00:00]"), std::string::npos)
      << lines[0];
  EXPECT_NE(lines[2].find("comet\\u202eexe.txt\\x0a"), std::string::npos) << lines[2];
}

}  // namespace
}  // namespace vantorix
