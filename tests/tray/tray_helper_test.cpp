// The agent's side of the tray helper, driven by stand-in helpers (sh scripts on descriptor 3):
// the bounded wait for the first answer, a helper that dies, the display poll that brings the
// tray back, and the verdicts and the stop that reach the helper.
#include <signal.h>

#include <gtest/gtest.h>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

#include "core/state.h"
#include "support/child_process.h"
#include "support/fake_programs.h"
#include "tray/tray_icon.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::FakePrograms;
using testing_support::read_text_file;
using testing_support::wait_until;

constexpr const char* kLost =
    "  ⚠️ Tray icon lost (its display went away) - it comes back when a display answers";

// Counts its runs in `runs`, appends every message from the agent to `heard`, and ends at
// "stop". `before_answer` runs first (run number in $n); the helper then answers with `reply`.
std::string helper_script(const FakePrograms& fakes, const std::string& before_answer,
                          const std::string& reply) {
  const std::string runs = fakes.file("runs").string();
  const std::string heard = fakes.file("heard").string();
  return "n=$(( $(cat '" + runs + "' 2>/dev/null || echo 0) + 1 )); echo $n > '" + runs + "'\n" +
         before_answer + "\nprintf '" + reply +
         "' >&3\n"
         "while read -r word <&3; do echo \"$word\" >> '" +
         heard +
         "'; [ \"$word\" = stop ] && exit 0; done\n"
         "exit 0\n";
}

TrayHelperSetup setup_for(const FakePrograms& fakes, std::function<bool()> display) {
  TrayHelperSetup setup;
  setup.argv = {(fakes.dir() / "helper").string()};
  setup.display_answers = std::move(display);
  setup.first_answer_limit = 300ms;
  setup.display_poll = 50ms;
  setup.retry_after_failure = 200ms;
  return setup;
}

int runs_of(const FakePrograms& fakes) {
  try {
    return std::stoi(read_text_file(fakes.file("runs")));
  } catch (const std::exception&) {
    return 0;
  }
}

bool heard(const FakePrograms& fakes, const std::string& word) {
  return read_text_file(fakes.file("heard")).find(word + "\n") != std::string::npos;
}

// A helper that never answers must not hold start-up: start() returns with a warning, and an
// answer that comes later still brings the icon up. The stand-in waits for the "go" file without
// reading its socket, so every line the agent sends meanwhile is recorded, in order, once it
// reads: an update sent before the icon existed would show as the first word heard.
TEST(TrayHelper, StartWaitsABoundedTimeAndTheIconMayComeLater) {
  FakePrograms fakes;
  const std::string go = fakes.file("go").string();
  fakes.add_script("helper",
                   helper_script(fakes, "while [ ! -e '" + go + "' ]; do sleep 0.05; done",
                                 "available\\nshown\\n"));
  State session;
  TrayIcon tray(session, setup_for(fakes, [] { return true; }));
  ::testing::internal::CaptureStdout();
  tray.start();
  const std::string start_out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(start_out.find("  ⚠️ Tray did not answer within 1 seconds - going on without it"),
            std::string::npos)
      << start_out;
  EXPECT_EQ(start_out.find("Tray icon thread started"), std::string::npos) << start_out;
  EXPECT_TRUE(tray.running());

  // Before the icon exists the update is dropped; once the helper answers, updates reach it.
  ::testing::internal::CaptureStdout();
  tray.update_status(false);
  std::ofstream(go) << "go";
  const bool passed = wait_until(
      [&] {
        tray.update_status(true);
        std::this_thread::sleep_for(50ms);
        return heard(fakes, "clean");
      },
      30s);
  tray.stop();
  EXPECT_TRUE(tray.join(30s));
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(passed) << out;
  EXPECT_EQ(read_text_file(fakes.file("heard")).rfind("clean\n", 0), 0u)
      << read_text_file(fakes.file("heard"));
  EXPECT_FALSE(heard(fakes, "issues"));
  EXPECT_TRUE(heard(fakes, "stop"));
  EXPECT_EQ(runs_of(fakes), 1);
}

TEST(TrayHelper, LateAnswerShowsTheIconAndUpdatesReachIt) {
  FakePrograms fakes;
  fakes.add_script("helper", helper_script(fakes, "sleep 1", "available\\nshown\\n"));
  State session;
  TrayIcon tray(session, setup_for(fakes, [] { return true; }));
  ::testing::internal::CaptureStdout();
  tray.start();
  // Once shown, updates are passed on; poll until the helper has heard one.
  const bool passed = wait_until(
      [&] {
        tray.update_status(false);
        std::this_thread::sleep_for(50ms);
        return heard(fakes, "issues");
      },
      30s);
  tray.update_status(true);
  tray.stop();
  EXPECT_TRUE(tray.join(30s));
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(passed) << out;
  EXPECT_TRUE(heard(fakes, "clean"));
  EXPECT_TRUE(heard(fakes, "stop"));
  EXPECT_EQ(out.find(kLost), std::string::npos) << out;
}

// The helper dies (its display went away): one line, no new helper while no display answers,
// and a new helper once one does.
TEST(TrayHelper, ADeadHelperIsLoggedOnceAndComesBackWithTheDisplay) {
  FakePrograms fakes;
  // The first run shows its icon, relays a log entry and dies; later runs stay.
  fakes.add_script("helper", helper_script(fakes,
                                           "if [ $n = 1 ]; then printf 'available\\nshown\\nlog "
                                           "  from the helper\\n' >&3; sleep 0.2; exit 1; fi",
                                           "available\\nshown\\n"));
  std::atomic<bool> display{true};
  std::atomic<int> probes{0};
  State session;
  TrayIcon tray(session, setup_for(fakes, [&] {
                  ++probes;
                  return display.load();
                }));
  ::testing::internal::CaptureStdout();
  tray.start();
  display = false;
  // The display is gone: the tray keeps probing but starts nothing.
  const bool probing = wait_until([&] { return probes.load() >= 6; }, 30s);
  const int runs_while_gone = runs_of(fakes);
  display = true;
  const bool back = wait_until([&] { return runs_of(fakes) >= 2; }, 30s);
  const bool updated = wait_until(
      [&] {
        tray.update_status(false);
        std::this_thread::sleep_for(50ms);
        return heard(fakes, "issues");
      },
      30s);
  const bool running_while_served = tray.running();
  tray.stop();
  EXPECT_TRUE(tray.join(30s));
  const std::string out = ::testing::internal::GetCapturedStdout();

  ASSERT_TRUE(probing) << out;
  EXPECT_EQ(runs_while_gone, 1) << out;
  EXPECT_TRUE(back) << out;
  EXPECT_TRUE(updated) << out;
  EXPECT_TRUE(running_while_served);
  EXPECT_NE(out.find("]   from the helper\n"), std::string::npos) << out;
  const auto lost = out.find(kLost);
  ASSERT_NE(lost, std::string::npos) << out;
  EXPECT_EQ(out.find(kLost, lost + 1), std::string::npos) << out;
  EXPECT_NE(out.find("  ✅ Tray icon restored", lost), std::string::npos) << out;
}

struct FirstAnswerCase {
  const char* label;
  const char* before_answer;
  const char* reply;
  const char* logged;  // a line start() logs
};

void PrintTo(const FirstAnswerCase& c, std::ostream* out) { *out << c.label; }

class TrayHelperFirstAnswer : public ::testing::TestWithParam<FirstAnswerCase> {};

// No tray host, or a helper that ends at once: the tray stays stopped and no thread is left.
TEST_P(TrayHelperFirstAnswer, LeavesTheTrayStopped) {
  FakePrograms fakes;
  fakes.add_script("helper", helper_script(fakes, GetParam().before_answer, GetParam().reply));
  State session;
  TrayIcon tray(session, setup_for(fakes, [] { return true; }));
  ::testing::internal::CaptureStdout();
  tray.start();
  tray.update_status(true);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(GetParam().logged), std::string::npos) << out;
  EXPECT_FALSE(tray.running());
  EXPECT_TRUE(tray.join(0ms));
  EXPECT_EQ(runs_of(fakes), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrayHelperFirstAnswer,
    ::testing::Values(FirstAnswerCase{"no_tray_host", "", "unavailable\\n",
                                      "  ⚠️ System tray not available - tray icon disabled"},
                      FirstAnswerCase{"ends_at_once", "exit 0", "",
                                      "  ⚠️ System tray not available - tray icon disabled"}),
    [](const auto& info) { return std::string(info.param.label); });

// A helper that finds a tray host and then dies before its first icon, every time: one "lost"
// line for the whole episode, and after the first restart the longer pause (here longer than
// the test) instead of a new helper every display poll.
TEST(TrayHelper, AHelperThatDiesBeforeItsIconBacksOffAndIsLoggedOnce) {
  FakePrograms fakes;
  fakes.add_script("helper", helper_script(fakes, "printf 'available\\n' >&3; exit 1", ""));
  State session;
  TrayHelperSetup setup = setup_for(fakes, [] { return true; });
  setup.display_poll = 10ms;
  setup.retry_after_failure = 1h;
  TrayIcon tray(session, setup);
  ::testing::internal::CaptureStdout();
  tray.start();
  const bool restarted = wait_until([&] { return runs_of(fakes) >= 2; }, 30s);
  // Room for many more display polls: a tray that does not back off starts helpers meanwhile.
  std::this_thread::sleep_for(1s);
  const int runs = runs_of(fakes);
  tray.stop();
  EXPECT_TRUE(tray.join(30s));
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(restarted) << out;
  EXPECT_EQ(runs, 2) << out;
  const auto lost = out.find(kLost);
  ASSERT_NE(lost, std::string::npos) << out;
  EXPECT_EQ(out.find(kLost, lost + 1), std::string::npos) << out;
}

bool process_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

pid_t pid_in(const FakePrograms& fakes) {
  return static_cast<pid_t>(std::stol(read_text_file(fakes.file("pid"))));
}

// No thread to serve the helper: the helper already started is ended and reaped (a zombie or a
// running helper would still answer kill 0).
TEST(TrayHelper, AThreadThatCannotStartEndsTheHelper) {
  FakePrograms fakes;
  fakes.add_script("helper", helper_script(fakes, "echo $$ > '" + fakes.file("pid").string() + "'",
                                           "available\\nshown\\n"));
  State session;
  TrayHelperSetup setup = setup_for(fakes, [] { return true; });
  setup.start_thread = [](std::function<void()>) -> std::thread {
    throw std::system_error(EAGAIN, std::generic_category(), "no thread");
  };
  TrayIcon tray(session, setup);
  ::testing::internal::CaptureStdout();
  tray.start();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("  ⚠️ Tray start failed: "), std::string::npos) << out;
  EXPECT_FALSE(tray.running());
  ASSERT_EQ(runs_of(fakes), 1);
  EXPECT_TRUE(process_gone(pid_in(fakes)));
}

// A helper that shows its icon and then answers nothing more (its display hangs): the agent's
// shutdown waits 5 s for the tray thread, which must have ended and reaped the helper by then.
TEST(TrayHelper, AHelperThatIgnoresTheStopEndsWithinTheShutdownWait) {
  FakePrograms fakes;
  fakes.add_script("helper", "echo $$ > '" + fakes.file("pid").string() +
                                 "'\nprintf 'available\\nshown\\n' >&3\nexec sleep 600\n");
  State session;
  TrayIcon tray(session, setup_for(fakes, [] { return true; }));
  ::testing::internal::CaptureStdout();
  tray.start();
  ASSERT_TRUE(tray.running());
  tray.stop();
  const bool joined = tray.join(5s);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(joined) << out;
  EXPECT_TRUE(process_gone(pid_in(fakes)));
}

TEST(TrayHelper, AMissingHelperIsAStartFailure) {
  FakePrograms fakes;
  State session;
  TrayIcon tray(session, setup_for(fakes, [] { return true; }));
  ::testing::internal::CaptureStdout();
  tray.start();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("  ⚠️ Tray start failed: cannot start the tray helper"), std::string::npos)
      << out;
  EXPECT_FALSE(tray.running());
}

}  // namespace
}  // namespace vantorix
