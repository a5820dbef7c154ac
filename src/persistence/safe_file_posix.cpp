#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <stdexcept>
#include <system_error>

#include "core/security.h"
#include "persistence/disk_sync.h"
#include "persistence/safe_file.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;

std::runtime_error sys_error(std::string_view what, const fs::path& path, int err) {
  return std::runtime_error(std::string(what) + " " + path.string() + ": " +
                            std::generic_category().message(err));
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now so that a late write error is seen; -1 with errno set on failure.
  int close() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

void write_all(int fd, std::string_view bytes, const fs::path& path) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw sys_error("cannot write", path, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Makes the rename itself durable. Best effort: the new file is already in place, and some file
// systems cannot sync a folder.
void sync_folder(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  [[maybe_unused]] int rc = sync_to_disk(fd);
  ::close(fd);
}

std::string local_stamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::size_t n = std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return std::string(buf, n);
}

}  // namespace

std::string read_file_bytes(const fs::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throw sys_error("cannot open", path, errno);
  std::string bytes;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw sys_error("cannot read", path, errno);
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  return bytes;
}

std::string_view temp_file_marker() { return ".tmp-"; }

void replace_file_atomically(const fs::path& target, std::string_view bytes) {
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  const std::string prefix = target.filename().string() + std::string(temp_file_marker());

  fs::path temp;
  int raw_fd = -1;
  for (int attempt = 0; raw_fd < 0; ++attempt) {
    temp = dir / (prefix + random_hex(8));
    raw_fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (raw_fd < 0 && (errno != EEXIST || attempt >= 16)) {
      throw sys_error("cannot create", temp, errno);
    }
  }
  FileDescriptor fd(raw_fd);
  try {
    // Keep the permissions the old file had, as an in-place write would.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
      [[maybe_unused]] int rc = ::fchmod(fd.get(), old.st_mode & 07777);
    }
    write_all(fd.get(), bytes, temp);
    if (const int err = sync_to_disk(fd.get()); err != 0)
      throw sys_error("cannot flush", temp, err);
    if (fd.close() != 0) throw sys_error("cannot write", temp, errno);
    if (::rename(temp.c_str(), target.c_str()) != 0) {
      throw sys_error("cannot replace", target, errno);
    }
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  sync_folder(dir);
}

fs::path set_aside_file(const fs::path& path) {
  const std::string base = path.string() + ".bad-" + local_stamp();
  for (int n = 1; n <= 1000; ++n) {
    fs::path candidate = n == 1 ? base : base + "-" + std::to_string(n);
    struct stat st {};
    if (::lstat(candidate.c_str(), &st) == 0) continue;
    if (errno != ENOENT) throw sys_error("cannot check", candidate, errno);
    if (::rename(path.c_str(), candidate.c_str()) != 0) {
      throw sys_error("cannot rename", path, errno);
    }
    return candidate;
  }
  throw std::runtime_error("no free name to set aside " + path.string());
}

}  // namespace vantorix
