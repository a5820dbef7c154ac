#pragma once
#include <sys/resource.h>

namespace vantorix {

// The highest soft limit on open files this system accepts under the hard limit `hard`.
rlim_t open_file_ceiling(rlim_t hard);

}  // namespace vantorix
