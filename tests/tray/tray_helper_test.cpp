// The agent's side of the tray helper, driven by stand-in helpers (sh scripts on descriptor 3):
// the bounded wait for the first answer, a helper that dies, the display poll that brings the
// tray back, and the verdicts and the stop that reach the helper.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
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
// answer that comes later still brings the icon up.
TEST(TrayHelper, StartWaitsABoundedTimeAndTheIconMayComeLater) {
  FakePrograms fakes;
  fakes.add_script(
      "helper",
      helper_script(fakes, "[ -e '" + fakes.file("go").string() + "' ] || read -r never <&3",
                    "available\\nshown\\n"));
  // Without the "go" file the first run waits for a message the agent never sends.
  State session;
  TrayIcon tray(session, setup_for(fakes, [] { return true; }));
  ::testing::internal::CaptureStdout();
  tray.start();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("  ⚠️ Tray did not answer within 1 seconds - going on without it"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Tray icon thread started"), std::string::npos) << out;
  EXPECT_TRUE(tray.running());

  // Updates before the icon exists are dropped; the stop then ends the waiting helper.
  tray.update_status(false);
  tray.stop();
  EXPECT_TRUE(tray.join(30s));
  EXPECT_FALSE(heard(fakes, "issues"));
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
  tray.stop();
  EXPECT_TRUE(tray.join(30s));
  const std::string out = ::testing::internal::GetCapturedStdout();

  ASSERT_TRUE(probing) << out;
  EXPECT_EQ(runs_while_gone, 1) << out;
  EXPECT_TRUE(back) << out;
  EXPECT_TRUE(updated) << out;
  EXPECT_TRUE(tray.running() == false);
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
