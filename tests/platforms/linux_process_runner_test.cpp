#include <signal.h>

#include <thread>

#include <gtest/gtest.h>

#include "platforms/process_runner.h"
#include "support/child_process.h"
#include "support/fake_programs.h"

namespace vantorix {
namespace {

using namespace std::chrono_literals;
using testing_support::FakePrograms;
using testing_support::read_text_file;
using testing_support::UsePathOnly;
using Status = RunResult::Status;

class ProcessRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"sleep", "head", "yes", "ls"}) fakes_.link_real(tool);
  }
  FakePrograms fakes_;
};

TEST_F(ProcessRunnerTest, CapturesStandardOutputBytesUnchanged) {
  fakes_.add_script("emit", R"(printf 'a\000b\377\n'; printf 'noise' >&2)");
  UsePathOnly path(fakes_);
  RunResult r = run_program({"emit"}, 10s);
  ASSERT_EQ(r.status, Status::exited);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.output, std::string("a\0b\377\n", 5));  // standard error is not in it
}

TEST_F(ProcessRunnerTest, PassesArgumentsWithoutAShell) {
  fakes_.add_script("args", R"(for a in "$@"; do printf '[%s]' "$a"; done)");
  UsePathOnly path(fakes_);
  RunResult r = run_program({"args", "", "a b", "$HOME;`x`", "*"}, 10s);
  EXPECT_EQ(r.output, "[][a b][$HOME;`x`][*]");
}

TEST_F(ProcessRunnerTest, StandardInputIsEmpty) {
  fakes_.add_script("reader", "read line && echo got || echo eof");
  UsePathOnly path(fakes_);
  RunResult r = run_program({"reader"}, 10s);
  EXPECT_EQ(r.status, Status::exited);
  EXPECT_EQ(r.output, "eof\n");
}

TEST_F(ProcessRunnerTest, ReportsNonZeroExitAndDeathBySignal) {
  fakes_.add_script("three", "echo partial; exit 3");
  fakes_.add_script("killed", "kill -9 $$");
  UsePathOnly path(fakes_);
  RunResult three = run_program({"three"}, 10s);
  EXPECT_EQ(three.status, Status::exited);
  EXPECT_EQ(three.exit_code, 3);
  EXPECT_FALSE(three.ok());
  EXPECT_EQ(three.output, "partial\n");
  RunResult killed = run_program({"killed"}, 10s);
  EXPECT_EQ(killed.status, Status::exited);
  EXPECT_EQ(killed.exit_code, -SIGKILL);
  EXPECT_FALSE(killed.ok());
}

TEST_F(ProcessRunnerTest, TellsMissingFromUnrunnable) {
  fakes_.add_unrunnable("locked");
  UsePathOnly path(fakes_);
  RunResult missing = run_program({"no-such-program"}, 10s);
  EXPECT_EQ(missing.status, Status::missing);
  EXPECT_NE(missing.error.find("no-such-program"), std::string::npos);
  RunResult locked = run_program({"locked"}, 10s);
  EXPECT_EQ(locked.status, Status::failed);
  EXPECT_NE(locked.error.find("Permission denied"), std::string::npos) << locked.error;
  RunResult empty = run_program({}, 10s);
  EXPECT_EQ(empty.status, Status::failed);
}

TEST_F(ProcessRunnerTest, KillsAProgramPastItsTimeOutWithItsChildren) {
  // The script starts a child of its own, which must not outlive the time-out either.
  fakes_.add_script("hang", "echo $$ > \"$1\"; sleep 300 & echo $! > \"$2\"; echo started; wait");
  UsePathOnly path(fakes_);
  const auto script_pid = fakes_.file("script.pid");
  const auto child_pid = fakes_.file("child.pid");
  RunResult r = run_program({"hang", script_pid.string(), child_pid.string()}, 500ms);
  EXPECT_EQ(r.status, Status::timed_out);
  EXPECT_NE(r.error.find("timed out"), std::string::npos);
  EXPECT_EQ(r.output, "started\n");
  for (const auto& file : {script_pid, child_pid}) {
    pid_t pid = std::stoi(read_text_file(file));
    EXPECT_TRUE(testing_support::wait_until([&] { return testing_support::process_ended(pid); }))
        << "process " << pid << " still runs";
  }
}

TEST_F(ProcessRunnerTest, EndsWhenTheProgramExitsThoughAChildKeepsItsOutputOpen) {
  fakes_.add_script("leave", "sleep 300 & echo $! > \"$1\"; echo done");
  UsePathOnly path(fakes_);
  const auto child_pid = fakes_.file("child.pid");
  RunResult r = run_program({"leave", child_pid.string()}, 60s);
  EXPECT_EQ(r.status, Status::exited);
  EXPECT_EQ(r.output, "done\n");
  ::kill(std::stoi(read_text_file(child_pid)), SIGKILL);
}

TEST_F(ProcessRunnerTest, RefusesOutputPastTheCap) {
  fakes_.add_script("big", "head -c 100000 /dev/zero");
  UsePathOnly path(fakes_);
  RunResult fits = run_program({"big"}, 10s, 100000);
  EXPECT_TRUE(fits.ok());
  EXPECT_EQ(fits.output.size(), 100000u);
  RunResult over = run_program({"big"}, 10s, 99999);
  EXPECT_EQ(over.status, Status::failed);
  EXPECT_TRUE(over.output.empty());
  EXPECT_NE(over.error.find("larger than 99999 bytes"), std::string::npos) << over.error;
  // Endless output is stopped by the cap, not by the time-out.
  RunResult endless = run_program({"yes"}, 60s, 4096);
  EXPECT_EQ(endless.status, Status::failed);
}

TEST_F(ProcessRunnerTest, StreamingHandsOverPiecesAndStopsWhenTheReaderHasEnough) {
  fakes_.add_script("two", "printf 'first '; sleep 0.2; printf 'second'");
  UsePathOnly path(fakes_);
  std::string seen;
  RunResult whole = run_program_streaming({"two"}, 60s, [&](std::string_view piece) {
    seen.append(piece);
    return true;
  });
  EXPECT_TRUE(whole.ok());
  EXPECT_EQ(seen, "first second");
  EXPECT_TRUE(whole.output.empty());

  // Endless output: the reader's "enough" ends the program long before its time-out.
  std::size_t received = 0;
  RunResult stopped = run_program_streaming({"yes"}, 600s, [&](std::string_view piece) {
    received += piece.size();
    return received < 10;
  });
  EXPECT_EQ(stopped.status, Status::stopped);
  EXPECT_FALSE(stopped.ok());
  EXPECT_GE(received, 10u);
}

TEST_F(ProcessRunnerTest, ManyThreadsAtOnceLeakNoDescriptorsIntoChildren) {
  UsePathOnly path(fakes_);
  const std::vector<std::string> list_fds = {"ls", "/proc/self/fd"};
  const std::string alone = run_program(list_fds, 10s).output;
  ASSERT_FALSE(alone.empty());
  std::vector<std::string> seen(8 * 10);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) seen[t * 10 + i] = run_program(list_fds, 30s).output;
    });
  }
  for (auto& th : threads) th.join();
  for (const auto& out : seen) EXPECT_EQ(out, alone);
}

TEST(CommandText, JoinsArgumentsAndShowsEmptyOnes) {
  EXPECT_EQ(command_text({"xdotool", "search", "--name", ""}), "xdotool search --name ''");
  EXPECT_EQ(command_text({"wmctrl", "-lp"}), "wmctrl -lp");
}

}  // namespace
}  // namespace vantorix
