// A built-in assistant used during the session: its state becomes in_use, and the session's
// changes record it once, however often it is used again.
#include "monitoring/built_in_ai_use.h"

#include <gtest/gtest.h>

#include "monitoring/browsers_watch.h"

namespace vantorix {
namespace {

constexpr std::int64_t kSecond = 1000000;
constexpr std::int64_t kStart = 1'800'000'000 * kSecond;

BrowsersReport with(std::int64_t gemini_last_used, std::int64_t leo_last_used = 0) {
  BrowsersReport r;
  BuiltInAiFinding gemini;
  gemini.browser = "Chrome";
  gemini.profile = "Default";
  gemini.assistant = "Gemini in Chrome";
  gemini.state = "enabled";
  gemini.last_used_unix_us = gemini_last_used;
  BuiltInAiFinding leo = gemini;
  leo.browser = "Brave";
  leo.assistant = "Brave Leo";
  leo.last_used_unix_us = leo_last_used;
  r.built_in_ai = {gemini, leo};
  r.checked_at = "t";
  return r;
}

std::vector<std::string> states(const BrowsersReport& r) {
  std::vector<std::string> out;
  for (const BuiltInAiFinding& f : r.built_in_ai) out.push_back(f.state);
  return out;
}

TEST(BuiltInAiUse, UsedSinceTheSessionsFirstCheckOrMovedForward) {
  BuiltInAiUse use;
  BrowsersWatch watch;
  // Outside a session nothing is in use, whatever the times.
  BrowsersReport r = with(kStart + 5 * kSecond);
  use.observe(1, false, r.built_in_ai, kStart);
  EXPECT_EQ(states(r), (std::vector<std::string>{"enabled", "enabled"}));

  // The session's first check: Gemini last used an hour ago, Leo never.
  r = with(kStart - 3600 * kSecond);
  use.observe(2, true, r.built_in_ai, kStart);
  EXPECT_EQ(states(r), (std::vector<std::string>{"enabled", "enabled"}));
  EXPECT_TRUE(watch.observe(2, true, r).empty());

  // Gemini used during the session: in use, logged once.
  r = with(kStart + 10 * kSecond);
  use.observe(2, true, r.built_in_ai, kStart + 20 * kSecond);
  EXPECT_EQ(states(r), (std::vector<std::string>{"in_use", "enabled"}));
  EXPECT_EQ(
      watch.observe(2, true, r),
      std::vector<std::string>{"  ⚠️ Browser: Gemini in Chrome used in Chrome (Default)"});
  r = with(kStart + 30 * kSecond);
  use.observe(2, true, r.built_in_ai, kStart + 40 * kSecond);
  EXPECT_EQ(states(r), (std::vector<std::string>{"in_use", "enabled"}));
  EXPECT_TRUE(watch.observe(2, true, r).empty()) << "once per assistant";

  // A last use appearing or moving forward counts even when its time is before the session's
  // first check (a browser writing late, or its clock behind the agent's).
  r = with(kStart + 30 * kSecond, kStart - kSecond);
  use.observe(2, true, r.built_in_ai, kStart + 50 * kSecond);
  EXPECT_EQ(states(r), (std::vector<std::string>{"in_use", "in_use"}));
  EXPECT_EQ(watch.observe(2, true, r),
            std::vector<std::string>{"  ⚠️ Browser: Brave Leo used in Brave (Default)"});
  Json changes = watch.changes(2, true);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0]["what"], "built_in_ai");

  // Still in use after the file's value stops moving; a new session starts afresh.
  r = with(kStart + 30 * kSecond);
  use.observe(2, true, r.built_in_ai, kStart + 60 * kSecond);
  EXPECT_EQ(states(r)[0], "in_use");
  r = with(kStart + 30 * kSecond);
  use.observe(3, true, r.built_in_ai, kStart + 100 * kSecond);
  EXPECT_EQ(states(r), (std::vector<std::string>{"enabled", "enabled"}));
}

}  // namespace
}  // namespace vantorix
