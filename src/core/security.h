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

// Who a counted request comes from. A request without an Origin header may come from any page
// on the machine (a no-cors GET carries none), so it is counted apart from the exam page's own
// requests and can never use up their allowance.
enum class RequestSource { allowed_origin, no_origin };

RequestSource request_source(const std::optional<std::string>& origin);

// Sliding 60-second windows of accepted requests per key (the request target), one set of
// windows for each request source.
class RateLimiter {
 public:
  // Records and allows the request when fewer than `limit_per_minute` were allowed in the last
  // 60 s for this key and source; a refusal records nothing.
  bool is_allowed(const std::string& endpoint, int limit_per_minute,
                  RequestSource source = RequestSource::allowed_origin);
  bool is_allowed_at(const std::string& endpoint, int limit_per_minute, double now,
                     RequestSource source = RequestSource::allowed_origin);
  // Empties every window of every source.
  void reset();

 private:
  using Windows = std::unordered_map<std::string, std::deque<double>>;
  static void drop_idle_keys(Windows& windows, double now);

  std::mutex lock_;
  Windows from_origin_;
  Windows without_origin_;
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
