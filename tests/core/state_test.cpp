#include "core/state.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "core/json_text.h"

namespace vantorix {
namespace {

Fingerprint fp(unsigned char b) {
  Fingerprint f{};
  f.fill(b);
  return f;
}

TEST(State, StartReplacesTheSessionAndClearsEverything) {
  State s;
  s.start_exam("tok-1", "secret-1", "http://localhost:5174", "tab-A");
  s.record_screenshot();
  s.record_markdown_paste(Json::array({"bold", "header"}));
  ASSERT_TRUE(s.update_clipboard_hash(fp(1)));
  ASSERT_TRUE(s.update_text_hash(fp(2)));

  s.start_exam(Json::array({"a", "b"}), "secret-2", std::nullopt, std::nullopt);
  StateSnapshot snap = s.snapshot();
  EXPECT_TRUE(snap.exam_active);
  EXPECT_EQ(snap.session_token, Json::array({"a", "b"}));
  EXPECT_EQ(snap.session_secret, "secret-2");
  EXPECT_FALSE(snap.locked_tab_id.has_value());
  EXPECT_EQ(snap.screenshot_count, 0);
  EXPECT_EQ(snap.markdown_paste_count, 0);
  EXPECT_TRUE(snap.violations.empty());
  // Fingerprints were cleared: the same clipboard data counts as new again.
  EXPECT_TRUE(s.update_clipboard_hash(fp(1)));
  EXPECT_FALSE(s.update_clipboard_hash(fp(1)));
  EXPECT_TRUE(s.update_text_hash(fp(2)));
}

TEST(State, StopReturnsEverythingOnceAndKeepsTheRunningFlag) {
  State s;
  s.start_exam("tok", "sec");
  for (int i = 0; i < 12; ++i) s.record_screenshot();
  s.record_markdown_paste(Json::array({"bold", "bold"}));
  StopResult r = s.stop_exam();
  EXPECT_EQ(r.screenshot_count, 12);
  EXPECT_EQ(r.markdown_paste_count, 1);
  ASSERT_EQ(r.violations.size(), 13u);
  // A markdown violation serialises as type, timestamp, patterns.
  EXPECT_EQ(
      to_reply_text(r.violations.back()).rfind("{\"type\": \"markdown_paste\", \"timestamp\": ", 0),
      0u);
  EXPECT_NE(to_reply_text(r.violations.back()).find("\"patterns\": [\"bold\", \"bold\"]}"),
            std::string::npos);

  StopResult again = s.stop_exam();
  EXPECT_EQ(again.screenshot_count, 0);
  EXPECT_EQ(again.markdown_paste_count, 0);
  EXPECT_TRUE(again.violations.empty());
  StateSnapshot snap = s.snapshot();
  EXPECT_FALSE(snap.exam_active);
  EXPECT_TRUE(snap.session_token.is_null());
  EXPECT_FALSE(snap.session_secret.has_value());
  EXPECT_TRUE(snap.server_running);
}

TEST(State, ConcurrentCountersLoseNothingAndNewDataCountsOnce) {
  State s;
  constexpr int kThreads = 8, kEach = 500;
  std::vector<std::thread> threads;
  std::vector<std::vector<std::int64_t>> seen(kThreads);
  std::atomic<int> new_images{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        seen[t].push_back(s.record_screenshot());
        s.record_markdown_paste(Json::array({"bold"}));
        if (s.update_clipboard_hash(fp(7))) {
          ++new_images;
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  StateSnapshot snap = s.snapshot();
  EXPECT_EQ(snap.screenshot_count, kThreads * kEach);
  EXPECT_EQ(snap.markdown_paste_count, kThreads * kEach);
  EXPECT_EQ(snap.violations.size(), static_cast<std::size_t>(2 * kThreads * kEach));
  std::set<std::int64_t> all;
  for (auto& v : seen) all.insert(v.begin(), v.end());
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach)) << "two callers got one count";
  EXPECT_EQ(new_images.load(), 1) << "the same image seen by racing scans counts once";
}

}  // namespace
}  // namespace vantorix
