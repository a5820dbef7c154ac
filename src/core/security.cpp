#include "core/security.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "config/settings.h"
#include "core/timestamps.h"

namespace vantorix {
namespace {

constexpr double kWindowSeconds = 60.0;

std::string_view strip_trailing_slashes(std::string_view s) {
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return s;
}

}  // namespace

RequestSource request_source(const std::optional<std::string>& origin) {
  return origin && !origin->empty() ? RequestSource::allowed_origin : RequestSource::no_origin;
}

bool RateLimiter::is_allowed(const std::string& endpoint, int limit_per_minute,
                             RequestSource source) {
  return is_allowed_at(endpoint, limit_per_minute, wall_seconds(), source);
}

bool RateLimiter::is_allowed_at(const std::string& endpoint, int limit_per_minute, double now,
                                RequestSource source) {
  std::lock_guard<std::mutex> g(lock_);
  if (from_origin_.size() + without_origin_.size() >= sweep_at_) {
    drop_idle_keys(from_origin_, now);
    drop_idle_keys(without_origin_, now);
    sweep_at_ = std::max<std::size_t>(1024, (from_origin_.size() + without_origin_.size()) * 2);
  }
  Windows& windows = source == RequestSource::allowed_origin ? from_origin_ : without_origin_;
  auto& times = windows[endpoint];
  while (!times.empty() && !(now - times.front() < kWindowSeconds)) times.pop_front();
  if (static_cast<long long>(times.size()) >= limit_per_minute) return false;
  times.push_back(now);
  return true;
}

// Keys whose window is empty behave exactly like absent keys; dropping them keeps the map
// bounded by the request rate when clients use many distinct targets.
void RateLimiter::drop_idle_keys(Windows& windows, double now) {
  for (auto it = windows.begin(); it != windows.end();) {
    auto& times = it->second;
    while (!times.empty() && !(now - times.front() < kWindowSeconds)) times.pop_front();
    it = times.empty() ? windows.erase(it) : std::next(it);
  }
}

void RateLimiter::reset() {
  std::lock_guard<std::mutex> g(lock_);
  from_origin_.clear();
  without_origin_.clear();
  sweep_at_ = 1024;
}

RateLimiter& rate_limiter() {
  static RateLimiter* instance = new RateLimiter();
  return *instance;
}

GuardResult validate_origin(const std::optional<std::string>& origin) {
  if (!origin || origin->empty()) return {};
  std::string_view given = strip_trailing_slashes(*origin);
  for (const auto& allowed : ALLOWED_ORIGINS) {
    if (given == strip_trailing_slashes(allowed)) return {};
  }
  return {false, "Origin '" + std::string(given) + "' not allowed"};
}

GuardResult validate_secret(const std::optional<std::string>& provided_secret,
                            const std::optional<std::string>& expected_secret, bool exam_active) {
  if (!exam_active) return {false, "No active exam session"};
  if (!expected_secret || expected_secret->empty()) return {false, "No session secret set"};
  if (!provided_secret || provided_secret->empty()) return {false, "No secret provided"};
  const std::string& a = *provided_secret;
  const std::string& b = *expected_secret;
  // Constant time over the expected secret's length; a different length is simply unequal.
  bool same_length = a.size() == b.size();
  const std::string& probe = same_length ? a : b;
  bool equal = sodium_memcmp(probe.data(), b.data(), b.size()) == 0;
  if (!(same_length && equal)) return {false, "Invalid session secret"};
  return {};
}

std::string random_hex(std::size_t n) {
  if (sodium_init() < 0) throw std::runtime_error("secure random source unavailable");
  std::vector<unsigned char> bytes(n);
  randombytes_buf(bytes.data(), bytes.size());
  std::string hex(n * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
  hex.resize(n * 2);
  return hex;
}

std::string generate_session_secret() { return random_hex(32); }

}  // namespace vantorix
