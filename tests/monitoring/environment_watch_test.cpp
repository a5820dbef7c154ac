// The changes a session records: a baseline first, then each difference; reports applied in the
// order their checks started; the first and latest changes kept, with one log line per kind a
// minute; nothing from checks that could not answer.
#include "monitoring/environment_watch.h"

#include <gtest/gtest.h>

#include "app/environment_tick.h"

namespace vantorix {
namespace {

using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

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

// A watch whose checks start on a clock the test moves (a minute apart unless told otherwise,
// so that each change has its own log line).
class Watch {
 public:
  std::vector<std::string> look(std::uint64_t session, bool active, const EnvironmentReport& r,
                                Clock::duration after = seconds(60)) {
    now += after;
    return watch.observe(watch.begin_check(session, active, now), r);
  }
  Json changes(std::uint64_t session = 1, bool active = true) const {
    return watch.changes(session, active).changes;
  }

  EnvironmentWatch watch;
  Clock::time_point now = Clock::time_point{} + seconds(1000);
};

TEST(EnvironmentWatch, RecordsEachChangeAfterTheBaseline) {
  Watch w;
  EXPECT_TRUE(w.look(1, true, report(1, false, false)).empty()) << "the baseline";
  EXPECT_TRUE(w.look(1, true, report(1, false, false)).empty());
  auto lines = w.look(1, true, report(2, false, false, "t2"));
  EXPECT_EQ(lines, std::vector<std::string>{"  ⚠️ Environment changed: displays 1 → 2"});
  lines = w.look(1, true, report(2, true, true, "t3"));
  EXPECT_EQ(lines,
            (std::vector<std::string>{"  ⚠️ Environment changed: mirrored no → yes",
                                      "  ⚠️ Environment changed: remote_control no → yes"}));
  EXPECT_EQ(w.changes().dump(), R"([{"at":"t2","what":"displays","from":1,"to":2},)"
                                R"({"at":"t3","what":"mirrored","from":false,"to":true},)"
                                R"({"at":"t3","what":"remote_control","from":false,"to":true}])");
  EXPECT_EQ(w.watch.changes(1, true).dropped, 0u);
}

TEST(EnvironmentWatch, ChecksThatCouldNotAnswerCompareNothing) {
  Watch w;
  w.look(1, true, report(2, false, true));
  EnvironmentReport blind;  // no display source, no remote check
  blind.checked_at = "t";
  EXPECT_TRUE(w.look(1, true, blind).empty());
  EXPECT_TRUE(w.look(1, true, report(2, false, true)).empty());
  EXPECT_EQ(w.changes(), Json::array());
}

TEST(EnvironmentWatch, ANewSessionStartsAfreshAndNoneKeepsNothing) {
  Watch w;
  w.look(1, true, report(1, false, false));
  w.look(1, true, report(2, false, false));
  ASSERT_EQ(w.changes(1).size(), 1u);
  EXPECT_EQ(w.changes(2), Json::array()) << "another session's changes";
  EXPECT_TRUE(w.look(2, true, report(3, false, false)).empty()) << "a new baseline";
  EXPECT_EQ(w.changes(2), Json::array());
  w.look(2, false, report(1, false, false));
  EXPECT_EQ(w.changes(2, false), Json::array());
  EXPECT_TRUE(w.look(2, true, report(1, false, false)).empty())
      << "after the session ended, the same number starts with a new baseline";
}

// Two checks cross: the monitor's starts, the displays change, the endpoint's starts and ends
// first. The monitor's older report must not undo the change ("2 → 1, 1 → 2").
TEST(EnvironmentWatch, AReportCheckedEarlierIsNeverAppliedAfterALaterOne) {
  Watch w;
  w.look(1, true, report(1, false, false, "t0"));
  const CheckTicket monitor = w.watch.begin_check(1, true, w.now + seconds(1));
  const CheckTicket endpoint = w.watch.begin_check(1, true, w.now + seconds(2));
  EXPECT_EQ(w.watch.observe(endpoint, report(2, false, false, "t2")),
            std::vector<std::string>{"  ⚠️ Environment changed: displays 1 → 2"});
  EXPECT_TRUE(w.watch.observe(monitor, report(1, false, false, "t1")).empty()) << "stale";
  EXPECT_TRUE(w.look(1, true, report(2, false, false, "t3")).empty());
  EXPECT_EQ(w.changes().dump(), R"([{"at":"t2","what":"displays","from":1,"to":2}])");
}

// A check that began before /start and ends after it belongs to no part of the new session;
// the baseline /start took stands.
TEST(EnvironmentWatch, ACheckOfAnEarlierSessionNeverLandsInALaterOne) {
  Watch w;
  w.look(1, true, report(1, false, false));
  const CheckTicket before_start = w.watch.begin_check(1, true, w.now + seconds(1));
  const CheckTicket while_inactive = w.watch.begin_check(1, false, w.now + seconds(1));
  EXPECT_TRUE(w.look(2, true, report(3, false, false)).empty()) << "session 2's baseline";
  EXPECT_TRUE(w.watch.observe(before_start, report(1, false, false)).empty());
  EXPECT_TRUE(w.watch.observe(while_inactive, report(1, false, false)).empty());
  EXPECT_TRUE(w.look(2, true, report(3, false, false)).empty()) << "the baseline still holds";
  EXPECT_EQ(w.changes(2), Json::array());
  // A later session's ticket taken before an earlier session's one still outranks it.
  const CheckTicket third = w.watch.begin_check(3, true, w.now);
  const CheckTicket second = w.watch.begin_check(2, true, w.now);
  EXPECT_TRUE(w.watch.observe(third, report(1, false, false)).empty()) << "session 3's baseline";
  EXPECT_TRUE(w.watch.observe(second, report(2, false, false)).empty());
  EXPECT_TRUE(w.look(3, true, report(1, false, false)).empty());
  EXPECT_EQ(w.changes(3), Json::array());
}

// A cable that drops on every screen wake: the first 25 and the latest 25 changes are kept, the
// ones between counted, and a real remote-control change after the flapping stays visible.
TEST(EnvironmentWatch, FlappingKeepsTheFirstAndLatestChangesAndCountsTheRest) {
  Watch w;
  w.look(1, true, report(1, false, false));
  for (int i = 0; i < 100; ++i) w.look(1, true, report(i % 2 ? 1 : 2, false, false));
  w.look(1, true, report(1, false, true, "real"));
  ChangeList list = w.watch.changes(1, true);
  ASSERT_EQ(list.changes.size(), ChangeLog::kKeepFirst + ChangeLog::kKeepLatest);
  EXPECT_EQ(list.dropped, 101u - 50u);
  EXPECT_EQ(list.changes[0]["to"], 2) << "the first change";
  EXPECT_EQ(list.changes[24]["to"], 2) << "the 25th change (odd: 1 → 2)";
  EXPECT_EQ(list.changes[48]["to"], 1) << "the 100th display change (even: 2 → 1)";
  EXPECT_EQ(list.changes[49].dump(),
            R"({"at":"real","what":"remote_control","from":false,"to":true})");

  Watch few;  // up to 50 changes, nothing is dropped
  few.look(1, true, report(1, false, false));
  for (int i = 0; i < 50; ++i) few.look(1, true, report(i % 2 ? 1 : 2, false, false));
  EXPECT_EQ(few.changes().size(), 50u);
  EXPECT_EQ(few.watch.changes(1, true).dropped, 0u);
}

// One line per kind a minute: changes within the minute are held back and counted; the kind's
// next line says how many, or, when the flapping stops, a line of its own once the minute is
// over. Another kind's change is logged at once.
TEST(EnvironmentWatch, LogsAtMostOneLinePerKindAMinuteWithTheRepeats) {
  Watch w;
  w.look(1, true, report(1, false, false));
  EXPECT_EQ(w.look(1, true, report(2, false, false)),
            std::vector<std::string>{"  ⚠️ Environment changed: displays 1 → 2"});
  EXPECT_TRUE(w.look(1, true, report(1, false, false), seconds(15)).empty());
  EXPECT_TRUE(w.look(1, true, report(2, false, false), seconds(15)).empty());
  EXPECT_EQ(w.look(1, true, report(2, false, true), seconds(15)),
            std::vector<std::string>{"  ⚠️ Environment changed: remote_control no → yes"});
  EXPECT_EQ(
      w.look(1, true, report(1, false, true), seconds(20)),
      std::vector<std::string>{
          "  ⚠️ Environment changed: displays 2 → 1 (2 more changes in the minute before)"});
  EXPECT_TRUE(w.look(1, true, report(2, false, true), seconds(15)).empty());
  EXPECT_TRUE(w.look(1, true, report(2, false, true), seconds(15)).empty()) << "within the minute";
  EXPECT_EQ(w.look(1, true, report(2, false, true), seconds(30)),
            std::vector<std::string>{
                "  ⚠️ Environment changed: displays changed 1 more time, now 2"});
  EXPECT_TRUE(w.look(1, true, report(2, false, true), seconds(120)).empty()) << "all told";
  EXPECT_EQ(w.changes().size(), 6u) << "the list keeps every change the lines held back";
}

TEST(EnvironmentCadence, AtOnceInANewSessionThenEveryFifteenSeconds) {
  EnvironmentCadence cadence;
  const auto t0 = Clock::time_point{} + seconds(1000);
  EXPECT_FALSE(cadence.due(1, false, t0));
  EXPECT_TRUE(cadence.due(1, true, t0));
  EXPECT_FALSE(cadence.due(1, true, t0 + seconds(3)));
  EXPECT_FALSE(cadence.due(1, true, t0 + seconds(14)));
  EXPECT_TRUE(cadence.due(1, true, t0 + seconds(15)));
  EXPECT_TRUE(cadence.due(2, true, t0 + seconds(18))) << "a new session: its first look at once";
  EXPECT_FALSE(cadence.due(2, false, t0 + seconds(40)));
  EXPECT_TRUE(cadence.due(2, true, t0 + seconds(41)));
}

}  // namespace
}  // namespace vantorix
