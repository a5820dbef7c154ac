#include "platforms/posix/single_instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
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

}  // namespace

SingleInstanceLock::~SingleInstanceLock() { release(); }

bool SingleInstanceLock::acquire(const std::filesystem::path& path) {
  if (held()) return true;
  // Not truncated on open: the file of a running holder keeps its process id. Close-on-exec,
  // so that programs we start never carry the lock on.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0 ||
      !write_all(fd, std::to_string(::getpid()))) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  path_ = path;
  return true;
}

void SingleInstanceLock::release() {
  if (!held()) return;
  int fd = fd_;
  fd_ = -1;
  if (::flock(fd, LOCK_UN) != 0) return;
  if (::close(fd) != 0) return;
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

}  // namespace vantorix
