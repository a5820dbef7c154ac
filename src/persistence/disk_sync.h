#pragma once

namespace vantorix {

// Flushes a file's (or folder's) data to the disk itself: 0, or the error number.
int sync_to_disk(int fd);

}  // namespace vantorix
