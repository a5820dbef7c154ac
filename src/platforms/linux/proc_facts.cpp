// A process's start time and open files from the process file system.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platforms/process_facts.h"

namespace vantorix {
namespace {

std::optional<std::string> read_small(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string data;
  char buf[4096];
  while (data.size() < 64 * 1024) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      data.append(buf, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  ::close(fd);
  return data;
}

// The boot time, seconds since the epoch ("btime" of /proc/stat).
std::optional<long long> boot_time() {
  std::optional<std::string> stat = read_small("/proc/stat");
  if (!stat) return std::nullopt;
  const std::size_t at = stat->find("\nbtime ");
  if (at == std::string::npos) return std::nullopt;
  return std::strtoll(stat->c_str() + at + 7, nullptr, 10);
}

// Field 22 of /proc/<pid>/stat: clock ticks after boot. The name in field 2 may hold spaces and
// parentheses, so the fields are counted after its last ')'.
std::optional<std::chrono::system_clock::time_point> start_time(const std::string& dir) {
  std::optional<std::string> stat = read_small(dir + "/stat");
  if (!stat) return std::nullopt;
  std::size_t pos = stat->rfind(')');
  if (pos == std::string::npos) return std::nullopt;
  for (int field = 2; field < 22; ++field) {
    pos = stat->find(' ', pos + 1);
    if (pos == std::string::npos) return std::nullopt;
  }
  const unsigned long long ticks = std::strtoull(stat->c_str() + pos + 1, nullptr, 10);
  const long hz = ::sysconf(_SC_CLK_TCK);
  const std::optional<long long> boot = boot_time();
  if (!boot || hz <= 0) return std::nullopt;
  using namespace std::chrono;
  return system_clock::time_point(seconds(*boot)) +
         duration_cast<system_clock::duration>(duration<double>(static_cast<double>(ticks) / hz));
}

std::optional<std::vector<std::filesystem::path>> open_files(const std::string& dir) {
  DIR* fds = ::opendir((dir + "/fd").c_str());
  if (fds == nullptr) return std::nullopt;  // gone, or another user's
  std::vector<std::filesystem::path> files;
  char target[4096];
  while (dirent* e = ::readdir(fds)) {
    if (e->d_name[0] == '.') continue;
    ssize_t n = ::readlinkat(::dirfd(fds), e->d_name, target, sizeof target);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target || target[0] != '/') continue;
    std::string path(target, static_cast<std::size_t>(n));
    if (path.ends_with(" (deleted)")) continue;
    files.emplace_back(std::move(path));
    if (files.size() >= kMaxOpenFiles) break;
  }
  ::closedir(fds);
  return files;
}

}  // namespace

ProcessFacts process_facts_of(std::int64_t pid) {
  ProcessFacts facts;
  if (pid <= 0) return facts;
  const std::string dir = "/proc/" + std::to_string(pid);
  facts.started = start_time(dir);
  facts.open_files = open_files(dir);
  return facts;
}

}  // namespace vantorix
