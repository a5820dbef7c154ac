#pragma once
#include <cstddef>

namespace vantorix {

// How many client connections may hold a descriptor at once. The rest of the open-file limit is
// a reserve that connections never take: the detectors, the log file, the identity store's saves
// and the programs the agent starts need it.
struct ConnectionLimits {
  // Above this many connections a new one replaces the one waiting longest for its request.
  std::size_t cap = 0;
  // Connections that still hold a descriptor, counting those dropped but not yet closed; a new
  // connection beyond it is closed at once.
  std::size_t hard = 0;
};

ConnectionLimits connection_limits_for(std::size_t open_file_limit);

}  // namespace vantorix
