#include "core/security.h"

#include <gtest/gtest.h>

#include <regex>

#include "config/settings.h"

namespace vantorix {
namespace {

TEST(RateLimiter, SlidingWindowPerKey) {
  RateLimiter r;
  const double t0 = 1000.0;
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(r.is_allowed_at("/start", 5, t0 + i));
  // Refusals record nothing, so they never push the window back.
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(r.is_allowed_at("/start", 5, t0 + 10 + i));
  EXPECT_FALSE(r.is_allowed_at("/start", 5, t0 + 59.999));
  // The first acceptance is exactly 60 s old: dropped from the window.
  EXPECT_TRUE(r.is_allowed_at("/start", 5, t0 + 60.0));
  EXPECT_FALSE(r.is_allowed_at("/start", 5, t0 + 60.5));

  // Targets are keys as written: a query string makes another key.
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(r.is_allowed_at("/exam/abc", 60, t0));
  EXPECT_FALSE(r.is_allowed_at("/exam/abc", 60, t0));
  EXPECT_TRUE(r.is_allowed_at("/exam/abc?x=1", 60, t0));

  r.reset();
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(r.is_allowed_at("/start", 5, t0 + 61));
  for (int i = 0; i < 60; ++i) EXPECT_TRUE(r.is_allowed_at("/exam/abc", 60, t0 + 61));
}

TEST(RateLimiter, RequestsWithoutOriginHaveWindowsOfTheirOwn) {
  RateLimiter r;
  const double t0 = 1000.0;
  const auto none = RequestSource::no_origin;
  const auto page = RequestSource::allowed_origin;
  // Another page's no-cors GETs (no Origin) use up their own window only.
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(r.is_allowed_at("/status", 60, t0, none));
  EXPECT_FALSE(r.is_allowed_at("/status", 60, t0, none));
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(r.is_allowed_at("/status", 60, t0, page)) << i;
  EXPECT_FALSE(r.is_allowed_at("/status", 60, t0, page));
  // And the exam page's requests leave the window without origin as it was.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(r.is_allowed_at("/start", 5, t0, page));
  EXPECT_FALSE(r.is_allowed_at("/start", 5, t0, page));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(r.is_allowed_at("/start", 5, t0, none));
  EXPECT_FALSE(r.is_allowed_at("/start", 5, t0, none));
  // Each window slides on its own.
  EXPECT_TRUE(r.is_allowed_at("/status", 60, t0 + 60, none));
  EXPECT_TRUE(r.is_allowed_at("/status", 60, t0 + 60, page));
  // A stop empties both.
  r.reset();
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(r.is_allowed_at("/start", 5, t0 + 1, page));
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(r.is_allowed_at("/start", 5, t0 + 1, none));
}

TEST(RateLimiter, SourceOfARequest) {
  EXPECT_EQ(request_source(std::nullopt), RequestSource::no_origin);
  EXPECT_EQ(request_source(std::string()), RequestSource::no_origin);
  EXPECT_EQ(request_source(std::string("http://localhost:5174")), RequestSource::allowed_origin);
}

TEST(RateLimiter, ManyDistinctTargetsStayBounded) {
  RateLimiter r;
  // Keys whose windows are empty are forgotten; they behave exactly as unseen keys.
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(r.is_allowed_at("/exam/" + std::to_string(i), 60, i));
  for (int i = 0; i < 5000; ++i)
    ASSERT_TRUE(r.is_allowed_at("/exam/" + std::to_string(i), 60, 1e6));
  for (int i = 0; i < 5000; ++i)
    ASSERT_TRUE(r.is_allowed_at("/exam/" + std::to_string(i), 60, 2e6, RequestSource::no_origin));
  for (int i = 0; i < 5000; ++i)
    ASSERT_TRUE(r.is_allowed_at("/exam/" + std::to_string(i), 60, 3e6, RequestSource::no_origin));
}

TEST(RateLimits, TableAndDefault) {
  EXPECT_EQ(rate_limit_for("/start"), 5);
  EXPECT_EQ(rate_limit_for("/stop"), 5);
  EXPECT_EQ(rate_limit_for("/status"), 60);
  EXPECT_EQ(rate_limit_for("/detailed"), 30);
  EXPECT_EQ(rate_limit_for("/discover"), 120);
  EXPECT_EQ(rate_limit_for("/ping"), 60);
  EXPECT_EQ(rate_limit_for("/status?x=1"), 60);
}

TEST(ValidateOrigin, Table) {
  struct Case {
    std::optional<std::string> origin;
    bool ok;
    std::string error;
  } cases[] = {
      {std::nullopt, true, ""},
      {"", true, ""},
      {"http://localhost:5174", true, ""},
      {"http://localhost:5174/", true, ""},
      {"http://localhost:5174//", true, ""},
      {"http://127.0.0.1:5000", true, ""},
      {ALLOWED_ORIGINS[0], true, ""},
      {ALLOWED_ORIGINS[1], true, ""},
      {"http://localhost:51740", false, "Origin 'http://localhost:51740' not allowed"},
      {"HTTP://localhost:5174", false, "Origin 'HTTP://localhost:5174' not allowed"},
      {"http://localhost:5174/app", false, "Origin 'http://localhost:5174/app' not allowed"},
      {"/", false, "Origin '' not allowed"},
      {"null", false, "Origin 'null' not allowed"},
  };
  for (const auto& c : cases) {
    GuardResult r = validate_origin(c.origin);
    EXPECT_EQ(r.ok, c.ok) << c.origin.value_or("<none>");
    EXPECT_EQ(r.error, c.error) << c.origin.value_or("<none>");
  }
}

TEST(ValidateSecret, TestsInOrder) {
  const std::string secret(64, 'a');
  struct Case {
    std::optional<std::string> provided, expected;
    bool active;
    std::string error;
  } cases[] = {
      {secret, secret, false, "No active exam session"},
      {std::nullopt, std::nullopt, false, "No active exam session"},
      {secret, std::nullopt, true, "No session secret set"},
      {secret, "", true, "No session secret set"},
      {std::nullopt, secret, true, "No secret provided"},
      {"", secret, true, "No secret provided"},
      {std::string(64, 'A'), secret, true, "Invalid session secret"},
      {std::string(63, 'a'), secret, true, "Invalid session secret"},
      {secret + "a", secret, true, "Invalid session secret"},
      {std::string(63, 'a') + "b", secret, true, "Invalid session secret"},
      {secret, secret, true, ""},
  };
  for (const auto& c : cases) {
    GuardResult r = validate_secret(c.provided, c.expected, c.active);
    EXPECT_EQ(r.ok, c.error.empty()) << c.error;
    EXPECT_EQ(r.error, c.error);
  }
}

TEST(SessionSecret, SixtyFourLowerHexDigitsAndFresh) {
  std::string a = generate_session_secret();
  std::string b = generate_session_secret();
  EXPECT_TRUE(std::regex_match(a, std::regex("^[0-9a-f]{64}$"))) << a;
  EXPECT_TRUE(std::regex_match(b, std::regex("^[0-9a-f]{64}$"))) << b;
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace vantorix
