#include "server/connection_limits.h"

#include <algorithm>

namespace vantorix {
namespace {

constexpr std::size_t kMinReserve = 64;
// An exam page needs a handful of connections; thousands are already an attack.
constexpr std::size_t kMaxConnections = 4096;

}  // namespace

ConnectionLimits connection_limits_for(std::size_t open_file_limit) {
  std::size_t reserve = std::max(kMinReserve, open_file_limit / 8);
  std::size_t cap = open_file_limit > 2 * reserve ? open_file_limit - reserve : open_file_limit / 2;
  cap = std::clamp<std::size_t>(cap, 1, kMaxConnections);
  // Dropped connections close on their own threads a moment later: allow a quarter of the
  // reserve (at most 256) for them, so a burst of new connections cannot eat into the rest.
  std::size_t slack = std::clamp<std::size_t>(std::min(reserve, open_file_limit / 2) / 4, 1, 256);
  return {cap, cap + slack};
}

}  // namespace vantorix
