#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platforms/browser_file.h"

namespace vantorix {

BrowserFile read_browser_file(const std::filesystem::path& path, std::size_t max_bytes) {
  BrowserFile out;
  // Non-blocking, so that a FIFO in the file's place cannot hold the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) {
      out.result = BrowserFile::Result::kMissing;
    } else {
      out.reason = std::generic_category().message(err);
    }
    return out;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    out.reason = std::generic_category().message(errno);
    ::close(fd);
    return out;
  }
  if (!S_ISREG(st.st_mode)) {
    out.result = BrowserFile::Result::kNotAFile;
    ::close(fd);
    return out;
  }
  if (static_cast<unsigned long long>(st.st_size) > max_bytes) {
    out.result = BrowserFile::Result::kTooLarge;
    ::close(fd);
    return out;
  }
  // The file may grow while it is read: at most one byte past the cap is read to see that.
  out.bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == out.bytes.size()) {
      if (got > max_bytes) break;
      out.bytes.resize(std::min(max_bytes + 1, got * 2 + 4096));
    }
    const ssize_t n = ::read(fd, out.bytes.data() + got, out.bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      out.reason = std::generic_category().message(errno);
      out.bytes.clear();
      ::close(fd);
      return out;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got > max_bytes) {
    out.bytes.clear();
    out.bytes.shrink_to_fit();
    out.result = BrowserFile::Result::kTooLarge;
    return out;
  }
  out.bytes.resize(got);
  out.result = BrowserFile::Result::kRead;
  return out;
}

}  // namespace vantorix
