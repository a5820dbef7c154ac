#include "platforms/linux/process_sockets.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>

namespace vantorix {
namespace {

constexpr std::size_t kChunk = 4096;
constexpr std::size_t kMaxLine = 16 * 1024;  // longer lines are cut: no table line comes close

std::string pid_dir(const std::string& proc, std::int64_t pid) {
  return proc + "/" + std::to_string(pid);
}

// "socket:[12345]" as 12345.
std::optional<std::uint64_t> socket_inode(std::string_view link) {
  constexpr std::string_view kPrefix = "socket:[";
  if (link.substr(0, kPrefix.size()) != kPrefix || link.back() != ']') return std::nullopt;
  std::uint64_t inode = 0;
  const char* first = link.data() + kPrefix.size();
  const char* last = link.data() + link.size() - 1;
  if (std::from_chars(first, last, inode).ec != std::errc()) return std::nullopt;
  return inode;
}

// Calls `visit` with each socket inode a process holds; false when its files cannot be listed.
template <typename Visit>
bool each_socket(const std::string& dir, Visit visit) {
  const std::string fd_dir = dir + "/fd";
  DIR* d = ::opendir(fd_dir.c_str());
  if (d == nullptr) return false;
  std::array<char, 64> buf{};
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    const std::string link = fd_dir + "/" + e->d_name;
    ssize_t n = ::readlink(link.c_str(), buf.data(), buf.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) continue;
    if (auto inode = socket_inode(std::string_view(buf.data(), static_cast<std::size_t>(n)))) {
      if (!visit(*inode)) break;
    }
  }
  ::closedir(d);
  return true;
}

std::optional<std::string> read_whole(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string out;
  std::array<char, kChunk> buf{};
  for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0 && out.size() < 256 * 1024;) {
    out.append(buf.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

}  // namespace

bool for_each_line(const std::string& path, const std::function<void(std::string_view)>& visit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::array<char, kChunk> buf{};
  std::string line;
  for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;) {
    std::string_view chunk(buf.data(), static_cast<std::size_t>(n));
    while (!chunk.empty()) {
      std::size_t nl = chunk.find('\n');
      std::string_view piece = chunk.substr(0, nl);
      if (line.size() < kMaxLine) line.append(piece.substr(0, kMaxLine - line.size()));
      if (nl == std::string_view::npos) break;
      visit(line);
      line.clear();
      chunk.remove_prefix(nl + 1);
    }
  }
  ::close(fd);
  if (!line.empty()) visit(line);
  return true;
}

std::vector<std::string> process_arguments(const std::string& proc, std::int64_t pid) {
  auto cmdline = read_whole(pid_dir(proc, pid) + "/cmdline");
  std::vector<std::string> args;
  if (!cmdline) return args;
  std::size_t start = cmdline->find('\0');
  while (start != std::string::npos && start + 1 < cmdline->size()) {
    std::size_t end = cmdline->find('\0', start + 1);
    args.push_back(cmdline->substr(start + 1, end == std::string::npos ? end : end - start - 1));
    start = end;
  }
  return args;
}

std::optional<std::string> process_environment_value(const std::string& proc, std::int64_t pid,
                                                     std::string_view name) {
  auto environ = read_whole(pid_dir(proc, pid) + "/environ");
  if (!environ) return std::nullopt;
  std::string_view rest = *environ;
  while (!rest.empty()) {
    std::string_view entry = rest.substr(0, rest.find('\0'));
    rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
    if (entry.size() > name.size() && entry.substr(0, name.size()) == name &&
        entry[name.size()] == '=') {
      return std::string(entry.substr(name.size() + 1));
    }
  }
  return std::nullopt;
}

std::optional<std::uint32_t> process_owner(const std::string& proc, std::int64_t pid) {
  struct stat st {};
  if (::stat(pid_dir(proc, pid).c_str(), &st) != 0) return std::nullopt;
  return st.st_uid;
}

std::optional<std::set<std::uint64_t>> process_socket_inodes(const std::string& proc,
                                                             std::int64_t pid) {
  std::set<std::uint64_t> inodes;
  if (!each_socket(pid_dir(proc, pid), [&](std::uint64_t inode) {
        inodes.insert(inode);
        return true;
      })) {
    return std::nullopt;
  }
  return inodes;
}

std::optional<std::int64_t> socket_holder(const std::string& proc, std::uint64_t inode) {
  DIR* d = ::opendir(proc.c_str());
  if (d == nullptr) return std::nullopt;
  std::optional<std::int64_t> holder;
  while (const dirent* e = ::readdir(d)) {
    std::int64_t pid = 0;
    std::string_view name = e->d_name;
    auto [ptr, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (ec != std::errc() || ptr != name.data() + name.size()) continue;
    each_socket(proc + "/" + std::string(name), [&](std::uint64_t held) {
      if (held == inode) holder = pid;
      return !holder;
    });
    if (holder) break;
  }
  ::closedir(d);
  return holder;
}

}  // namespace vantorix
