#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "persistence/disk_sync.h"

namespace vantorix {

// macOS's fsync hands the data to the drive, which may still hold it in its cache when the power
// goes; F_FULLFSYNC also has the drive write that cache out. File systems that do not support it
// (network shares, FAT) refuse it, and get the plain flush they offer.
int sync_to_disk(int fd) {
#ifdef F_FULLFSYNC
  if (::fcntl(fd, F_FULLFSYNC) == 0) return 0;
#endif
  return ::fsync(fd) == 0 ? 0 : errno;
}

}  // namespace vantorix
