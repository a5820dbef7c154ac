#include <unistd.h>

#include <cerrno>

#include "persistence/disk_sync.h"

namespace vantorix {

// Linux's fsync also flushes the drive's own write cache.
int sync_to_disk(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

}  // namespace vantorix
