#pragma once
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vantorix {

// (ok, error): error is empty when ok.
struct GuardResult {
  bool ok = true;
  std::string error;
};

// Sliding 60-second window of accepted requests per key (the request target).
class RateLimiter {
 public:
  // Records and allows the request when fewer than `limit_per_minute` were allowed in the last
  // 60 s; a refusal records nothing.
  bool is_allowed(const std::string& endpoint, int limit_per_minute);
  bool is_allowed_at(const std::string& endpoint, int limit_per_minute, double now);
  void reset();

 private:
  void drop_idle_keys_locked(double now);

  std::mutex lock_;
  std::unordered_map<std::string, std::deque<double>> requests_;
  std::size_t sweep_at_ = 1024;
};

RateLimiter& rate_limiter();

GuardResult validate_origin(const std::optional<std::string>& origin);
GuardResult validate_secret(const std::optional<std::string>& provided_secret,
                            const std::optional<std::string>& expected_secret, bool exam_active);

// 32 bytes from the system's secure random source as 64 lower-case hex digits.
std::string generate_session_secret();
// `n` secure random bytes as lower-case hex.
std::string random_hex(std::size_t n);

}  // namespace vantorix
