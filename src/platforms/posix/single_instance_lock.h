#pragma once
#include <filesystem>

namespace vantorix {

// The single-instance marker: an exclusive advisory lock (flock) on a file that holds the
// owner's process id. The lock goes with the process, however it ends.
class SingleInstanceLock {
 public:
  SingleInstanceLock() = default;
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // True when this object now holds the lock on `path` (also when it held it already); false
  // when another holder has it or the file cannot be opened, locked or written.
  bool acquire(const std::filesystem::path& path);

  // Unlocks, closes and deletes the file; stops quietly at the first step that fails. Does
  // nothing when no lock is held.
  void release();

  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

}  // namespace vantorix
