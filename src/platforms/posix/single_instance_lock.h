#pragma once
#include <filesystem>
#include <functional>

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
  // when another holder has it or the file cannot be opened, locked or written. A lock taken on
  // a file that its holder deleted meanwhile is given up and the attempt made once more.
  // `after_open` runs between opening and locking the file; tests replay races through it.
  bool acquire(const std::filesystem::path& path, const std::function<void()>& after_open = {});

  // Deletes the file while still holding the lock, then unlocks and closes it, so that nobody
  // can lock a file that is about to disappear. Does nothing when no lock is held.
  void release();

  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

}  // namespace vantorix
