// The changes a session records: a baseline first, then each difference, at most 50, and nothing
// from checks that could not answer.
#include "monitoring/environment_watch.h"

#include <gtest/gtest.h>

#include "app/environment_tick.h"

namespace vantorix {
namespace {

EnvironmentReport report(int displays, bool mirrored, bool remote, const std::string& at = "t") {
  EnvironmentReport r;
  r.displays.source = "xrandr";
  for (int i = 0; i < displays; ++i) {
    r.displays.monitors.push_back(
        {"M" + std::to_string(i), mirrored ? 0 : i * 100, 0, 100, 100, i == 0, 1, ""});
  }
  r.remote_control.checked = true;
  r.remote_control.detected = remote;
  r.checked_at = at;
  return r;
}

TEST(EnvironmentWatch, RecordsEachChangeAfterTheBaseline) {
  EnvironmentWatch watch;
  EXPECT_TRUE(watch.observe(1, true, report(1, false, false)).empty()) << "the baseline";
  EXPECT_TRUE(watch.observe(1, true, report(1, false, false)).empty());
  auto lines = watch.observe(1, true, report(2, false, false, "t2"));
  EXPECT_EQ(lines, std::vector<std::string>{"  ⚠️ Environment changed: displays 1 → 2"});
  lines = watch.observe(1, true, report(2, true, true, "t3"));
  EXPECT_EQ(lines,
            (std::vector<std::string>{"  ⚠️ Environment changed: mirrored no → yes",
                                      "  ⚠️ Environment changed: remote_control no → yes"}));
  EXPECT_EQ(watch.changes(1, true).dump(),
            R"([{"at":"t2","what":"displays","from":1,"to":2},)"
            R"({"at":"t3","what":"mirrored","from":false,"to":true},)"
            R"({"at":"t3","what":"remote_control","from":false,"to":true}])");
}

TEST(EnvironmentWatch, ChecksThatCouldNotAnswerCompareNothing) {
  EnvironmentWatch watch;
  watch.observe(1, true, report(2, false, true));
  EnvironmentReport blind;  // no display source, no remote check
  blind.checked_at = "t";
  EXPECT_TRUE(watch.observe(1, true, blind).empty());
  EXPECT_TRUE(watch.observe(1, true, report(2, false, true)).empty());
  EXPECT_EQ(watch.changes(1, true), Json::array());
}

TEST(EnvironmentWatch, ANewSessionStartsAfreshAndNoneKeepsNothing) {
  EnvironmentWatch watch;
  watch.observe(1, true, report(1, false, false));
  watch.observe(1, true, report(2, false, false));
  ASSERT_EQ(watch.changes(1, true).size(), 1u);
  EXPECT_EQ(watch.changes(2, true), Json::array()) << "another session's changes";
  EXPECT_TRUE(watch.observe(2, true, report(3, false, false)).empty()) << "a new baseline";
  EXPECT_EQ(watch.changes(2, true), Json::array());
  watch.observe(2, false, report(1, false, false));
  EXPECT_EQ(watch.changes(2, false), Json::array());
  EXPECT_TRUE(watch.observe(2, true, report(1, false, false)).empty())
      << "after the session ended, the same number starts with a new baseline";
}

TEST(EnvironmentWatch, KeepsTheFirstFiftyChangesAndLogsEveryOne) {
  EnvironmentWatch watch;
  watch.observe(1, true, report(1, false, false));
  int lines = 0;
  for (int i = 0; i < 60; ++i) {
    lines += static_cast<int>(watch.observe(1, true, report(i % 2 ? 1 : 2, false, false)).size());
  }
  EXPECT_EQ(lines, 60);
  Json changes = watch.changes(1, true);
  ASSERT_EQ(changes.size(), EnvironmentWatch::kMaxChanges);
  EXPECT_EQ(changes[0]["to"], 2);
  EXPECT_EQ(changes[49]["to"], 1);
}

TEST(EnvironmentCadence, AtOnceInANewSessionThenEveryFifteenSeconds) {
  using std::chrono::seconds;
  EnvironmentCadence cadence;
  const auto t0 = std::chrono::steady_clock::time_point{} + seconds(1000);
  EXPECT_FALSE(cadence.due(1, false, t0));
  EXPECT_TRUE(cadence.due(1, true, t0));
  EXPECT_FALSE(cadence.due(1, true, t0 + seconds(3)));
  EXPECT_FALSE(cadence.due(1, true, t0 + seconds(14)));
  EXPECT_TRUE(cadence.due(1, true, t0 + seconds(15)));
  EXPECT_TRUE(cadence.due(2, true, t0 + seconds(18))) << "a new session: its baseline at once";
  EXPECT_FALSE(cadence.due(2, false, t0 + seconds(40)));
  EXPECT_TRUE(cadence.due(2, true, t0 + seconds(41)));
}

}  // namespace
}  // namespace vantorix
