#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/json_text.h"
#include "persistence/exam_data.h"
#include "persistence_test_support.h"
#include "support/temp_dir.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using testing_support::names_containing;
using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;

// About 2 MB, so that a save takes long enough to be interrupted in the middle.
Json large_document(int exams) {
  Json doc = Json::object();
  doc["device_id"] = "00112233445566778899aabbccddeeff";
  doc["exams"] = Json::object();
  const std::string browser(400, 'u');
  for (int i = 0; i < exams; ++i) {
    const std::string id = "exam-" + std::to_string(i);
    doc["exams"][id] = {{"exam_id", id},
                        {"first_browser", browser},
                        {"first_session_id", "t"},
                        {"current_browser", browser},
                        {"current_session_id", "t"},
                        {"session_count", 1},
                        {"violations", Json::array()}};
  }
  return doc;
}

// Starts a child that saves the document over and over; returns once it is saving.
pid_t start_saving_child(const fs::path& file) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, STDOUT_FILENO);
    ExamPersistence store(file);
    [[maybe_unused]] ssize_t n = write(ready[1], "r", 1);
    for (int i = 0;; ++i) store.start_exam_session("loop-" + std::to_string(i), "t", "ua");
  }
  close(ready[1]);
  char c;
  [[maybe_unused]] ssize_t n = read(ready[0], &c, 1);
  close(ready[0]);
  return pid;
}

TEST(SaveInterrupted, KillingTheProcessNeverLeavesABrokenFile) {
  TempDir dir;
  const auto file = dir.path() / "exam_data.json";
  constexpr int kExams = 4000;
  write_text(file, to_file_text(large_document(kExams)));

  std::mt19937 rng(std::random_device{}());
  std::uniform_int_distribution<int> delay_ms(0, 80);
  std::uniform_int_distribution<int> delay_us(0, 3000);
  int kills_mid_save = 0;
  constexpr int kRounds = 12;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    pid_t pid = start_saving_child(file);
    ASSERT_GT(pid, 0);
    if (round % 2 == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(rng)));
    } else {
      // Aim at the write itself: wait until a temporary file shows up, then a little longer.
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (names_containing(dir.path(), ".tmp-").empty() &&
             std::chrono::steady_clock::now() < give_up) {
      }
      std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    const Json doc = parse_json(read_text(file), 1000);  // throws on a torn file
    ASSERT_TRUE(doc.is_object());
    EXPECT_GE(doc["exams"].size(), static_cast<std::size_t>(kExams));
    // Only the save in flight at the kill can have left its temporary file; stale ones are not
    // cleaned up by the store, so the test removes it before the next round.
    auto temps = names_containing(dir.path(), ".tmp-");
    EXPECT_LE(temps.size(), 1u);
    for (const auto& t : temps) fs::remove(dir.path() / t);
    kills_mid_save += temps.empty() ? 0 : 1;
  }
  std::cout << "kills that interrupted a save: " << kills_mid_save << " of " << kRounds << "\n";
}

TEST(Concurrency, SimultaneousStartsNeverLoseARecordOrACount) {
  TempDir dir;
  const auto file = dir.path() / "exam_data.json";
  ExamPersistence store(file);
  constexpr int kThreads = 6;
  constexpr int kStartsEach = 15;
  testing::internal::CaptureStdout();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&store, t] {
      for (int i = 0; i < kStartsEach; ++i) {
        const std::string tag = std::to_string(t) + "-" + std::to_string(i);
        store.start_exam_session("own-" + tag, "tok", "ua");
        // Every start of the shared exam brings a token never seen before: each one after the
        // first is a reset, so the count tells whether an update was lost.
        store.start_exam_session("shared", "tok-" + tag, "ua");
      }
    });
  }
  for (auto& th : threads) th.join();
  testing::internal::GetCapturedStdout();

  constexpr int kTotal = kThreads * kStartsEach;
  ExamPersistence reloaded(file);
  for (ExamPersistence* s : {&store, &reloaded}) {
    for (int t = 0; t < kThreads; ++t) {
      for (int i = 0; i < kStartsEach; ++i) {
        const std::string id = "own-" + std::to_string(t) + "-" + std::to_string(i);
        EXPECT_TRUE(s->get_exam(id).has_value()) << id;
      }
    }
    auto shared = s->get_exam("shared");
    ASSERT_TRUE(shared.has_value());
    EXPECT_EQ((*shared)["session_count"], kTotal);
    EXPECT_EQ((*shared)["violations"].size(), static_cast<std::size_t>(kTotal - 1));
  }
  EXPECT_TRUE(names_containing(dir.path(), ".tmp-").empty());
}

}  // namespace
}  // namespace vantorix
