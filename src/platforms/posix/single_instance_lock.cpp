#include "platforms/posix/single_instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace vantorix {
namespace {

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// True when the open file `fd` is still the file found at `path`.
bool is_file_at(int fd, const std::filesystem::path& path) {
  struct stat opened {};
  struct stat named {};
  if (::fstat(fd, &opened) != 0 || ::stat(path.c_str(), &named) != 0) return false;
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

SingleInstanceLock::~SingleInstanceLock() { release(); }

bool SingleInstanceLock::acquire(const std::filesystem::path& path,
                                 const std::function<void()>& after_open) {
  if (held()) return true;
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Not truncated on open: the file of a running holder keeps its process id. Close-on-exec,
    // so that programs we start never carry the lock on.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    if (after_open) after_open();
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return false;
    }
    if (!is_file_at(fd, path)) {
      ::close(fd);  // a departing holder deleted it: the lock guards nothing
      continue;
    }
    if (::ftruncate(fd, 0) != 0 || !write_all(fd, std::to_string(::getpid()))) {
      ::close(fd);
      return false;
    }
    fd_ = fd;
    path_ = path;
    return true;
  }
  return false;
}

void SingleInstanceLock::release() {
  if (!held()) return;
  int fd = fd_;
  fd_ = -1;
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

}  // namespace vantorix
