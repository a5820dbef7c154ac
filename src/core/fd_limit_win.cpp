// Windows has no per-process limit on open sockets to raise: they are kernel handles, bounded
// by memory. The limit answered here is one that leaves the connection cap at its ceiling.
#include "core/fd_limit.h"

namespace vantorix {

std::optional<std::string> raise_open_file_limit() { return std::nullopt; }

std::size_t open_file_limit() { return 8192; }

}  // namespace vantorix
