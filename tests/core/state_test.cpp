#include "core/state.h"

#include <gtest/gtest.h>

#include <atomic>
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

TEST(State, StopWithSecretEndsOnlyTheSessionThatSecretBelongsTo) {
  State s;
  s.start_exam("tok", "secret-2", std::nullopt, "tab-A");
  SecretStop wrong = s.stop_exam_with_secret(std::string("secret-1"));
  EXPECT_FALSE(wrong.guard.ok);
  EXPECT_EQ(wrong.guard.error, "Invalid session secret");
  EXPECT_TRUE(s.snapshot().exam_active) << "a refused stop leaves the session running";
  EXPECT_EQ(s.stop_exam_with_secret(std::nullopt).guard.error, "No secret provided");

  SecretStop right = s.stop_exam_with_secret(std::string("secret-2"));
  EXPECT_TRUE(right.guard.ok);
  EXPECT_FALSE(s.snapshot().exam_active);
  EXPECT_EQ(s.stop_exam_with_secret(std::string("secret-2")).guard.error, "No active exam session");
}

// Sessions restart while another thread stops with the secret it read earlier: every stop that
// succeeds must hand back the violations of the session that secret opened, never a newer one.
TEST(State, ConcurrentRestartsNeverLetAnOldSecretStopANewSession) {
  State s;
  std::atomic<int> generation{0};
  std::atomic<bool> done{false};
  auto open_session = [&](int g) {
    std::string secret = "secret-" + std::to_string(g);
    s.start_exam("tok", secret, std::nullopt, std::nullopt);
    Json extra = Json::object();
    extra["secret"] = secret;
    s.add_violation("marker", extra);
  };
  open_session(0);
  std::thread starter([&] {
    for (int g = 1; g <= 20000; ++g) {
      open_session(g);
      generation.store(g);
    }
    done.store(true);
  });
  int successes = 0;
  while (!done.load()) {
    std::string secret = "secret-" + std::to_string(generation.load());
    SecretStop r = s.stop_exam_with_secret(secret);
    if (!r.guard.ok) continue;
    ++successes;
    for (const Json& v : r.stopped.violations) ASSERT_EQ(v["secret"], secret);
  }
  starter.join();
  EXPECT_GT(successes, 0);
}

}  // namespace
}  // namespace vantorix
