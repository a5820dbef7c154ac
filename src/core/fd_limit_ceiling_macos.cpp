#include <limits.h>

#include <algorithm>

#include "core/fd_limit_ceiling.h"

namespace vantorix {
namespace {

// The hard limit there is usually unlimited, but the kernel refuses a soft limit above OPEN_MAX
// (10240, <sys/syslimits.h>); Linux has no such constant, so the macOS personality built on
// Linux uses the same figure.
#ifdef OPEN_MAX
constexpr rlim_t kOpenMax = OPEN_MAX;
#else
constexpr rlim_t kOpenMax = 10240;
#endif

}  // namespace

rlim_t open_file_ceiling(rlim_t hard) { return std::min(hard, kOpenMax); }

}  // namespace vantorix
