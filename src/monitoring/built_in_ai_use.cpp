#include "monitoring/built_in_ai_use.h"

#include <chrono>

namespace vantorix {

void BuiltInAiUse::observe(std::uint64_t session, bool active, std::vector<BuiltInAiFinding>& found,
                           std::int64_t now_unix_us) {
  std::lock_guard<std::mutex> g(lock_);
  if (!active || session_ != session) {
    first_seen_.clear();
    used_.clear();
    session_.reset();
    if (!active) return;
    session_ = session;
    started_unix_us_ = now_unix_us;
  }
  for (BuiltInAiFinding& f : found) {
    const std::string key = f.browser + '\n' + f.profile + '\n' + f.assistant;
    auto seen = first_seen_.find(key);
    if (seen == first_seen_.end() && first_seen_.size() < kMaxRemembered) {
      seen = first_seen_.emplace(key, f.last_used_unix_us).first;
    }
    const bool moved = seen != first_seen_.end() && f.last_used_unix_us > seen->second;
    const bool since_start = f.last_used_unix_us > 0 && f.last_used_unix_us >= started_unix_us_;
    if ((moved || since_start) && used_.size() < kMaxRemembered) used_.insert(key);
    if (used_.count(key) > 0) f.state = "in_use";
  }
}

BuiltInAiUse& built_in_ai_use() {
  static BuiltInAiUse* use = new BuiltInAiUse();
  return *use;
}

std::int64_t unix_us_now() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace vantorix
