#include "core/fd_limit_ceiling.h"

namespace vantorix {

rlim_t open_file_ceiling(rlim_t hard) { return hard; }

}  // namespace vantorix
