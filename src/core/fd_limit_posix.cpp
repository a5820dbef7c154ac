#include <sys/resource.h>

#include <cerrno>
#include <cstring>

#include "core/fd_limit.h"
#include "core/fd_limit_ceiling.h"

namespace vantorix {
namespace {

// Linux refuses an unlimited open-file limit; this is its usual ceiling (fs.nr_open).
constexpr rlim_t kFallbackCeiling = 1u << 20;

}  // namespace

std::optional<std::string> raise_open_file_limit() {
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return std::string(std::strerror(errno));
  const rlim_t target = open_file_ceiling(lim.rlim_max);
  // RLIM_INFINITY is the largest value: an unlimited soft limit is never lowered.
  if (lim.rlim_cur >= target) return std::nullopt;
  rlimit raised = lim;
  raised.rlim_cur = target;
  if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) return std::nullopt;
  int err = errno;
  if (lim.rlim_max == RLIM_INFINITY && lim.rlim_cur < kFallbackCeiling) {
    raised.rlim_cur = kFallbackCeiling;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) return std::nullopt;
  }
  return std::string(std::strerror(err));
}

std::size_t open_file_limit() {
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) {
    return kFallbackCeiling;
  }
  return static_cast<std::size_t>(lim.rlim_cur);
}

}  // namespace vantorix
