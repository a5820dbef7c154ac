// Process listing and names from the process file system.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "core/exe_path.h"
#include "platforms/posix/process_name.h"
#include "platforms/process_list.h"

namespace vantorix {
namespace {

// A process that has gone or is not ours to look at.
bool is_gone_or_denied(int err) {
  return err == ENOENT || err == ESRCH || err == EACCES || err == EPERM;
}

[[noreturn]] void fail(int err, const std::string& what) {
  throw std::system_error(err, std::generic_category(), what);
}

// Reads up to `limit` bytes of a /proc file; nothing when the process has gone or denies it.
std::optional<std::string> read_proc_file(const std::string& path, std::size_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    if (is_gone_or_denied(err)) return std::nullopt;
    fail(err, "cannot open " + path);
  }
  std::string data;
  char buf[4096];
  while (data.size() < limit) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      data.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) break;
    if (errno == EINTR) continue;
    int err = errno;
    ::close(fd);
    if (is_gone_or_denied(err)) return std::nullopt;
    fail(err, "cannot read " + path);
  }
  ::close(fd);
  return data;
}

std::optional<std::string> argv0_base(const std::string& dir) {
  auto cmdline = read_proc_file(dir + "/cmdline", 8192);
  if (!cmdline || cmdline->empty()) return std::nullopt;
  std::string argv0 = cmdline->substr(0, cmdline->find('\0'));
  std::string base = base_name(argv0);
  if (base.empty()) return std::nullopt;
  return base;
}

std::optional<std::string> exe_base(const std::string& dir) {
  std::string path = dir + "/exe";
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n < 0) {
      int err = errno;
      if (is_gone_or_denied(err)) return std::nullopt;
      fail(err, "cannot read " + path);
    }
    if (static_cast<std::size_t>(n) < buf.size()) {
      std::string base =
          base_name(without_deleted_suffix(std::string(buf.data(), static_cast<std::size_t>(n))));
      if (base.empty()) return std::nullopt;
      return base;
    }
    buf.resize(buf.size() * 2);
  }
}

std::optional<std::string> name_in(const std::string& dir) {
  auto comm = read_proc_file(dir + "/comm", 64);
  if (!comm) return std::nullopt;
  if (!comm->empty() && comm->back() == '\n') comm->pop_back();
  if (comm->size() != kShortNameLimit) return *comm;
  // The short name may have been cut: look for the whole one.
  return full_process_name(*comm, kShortNameLimit, argv0_base(dir), exe_base(dir));
}

std::vector<std::int64_t> list_pids() {
  DIR* d = ::opendir("/proc");
  if (d == nullptr) fail(errno, "cannot list /proc");
  std::vector<std::int64_t> pids;
  for (;;) {
    errno = 0;
    dirent* e = ::readdir(d);
    if (e == nullptr) {
      int err = errno;
      ::closedir(d);
      if (err != 0) fail(err, "cannot list /proc");
      break;
    }
    std::string_view name = e->d_name;
    if (name.empty() ||
        !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    if (name.size() > 18) continue;
    pids.push_back(std::stoll(std::string(name)));
  }
  std::sort(pids.begin(), pids.end());
  return pids;
}

class ProcProcesses : public ProcessSource {
 public:
  void for_each(const std::function<void(const ProcessInfo&)>& visit) override {
    for (std::int64_t pid : list_pids()) {
      std::optional<std::string> name;
      try {
        name = name_in("/proc/" + std::to_string(pid));
      } catch (const std::exception&) {
        continue;  // trouble with one process never stops the walk
      }
      if (!name) continue;
      visit(ProcessInfo{pid, std::move(name)});
    }
  }
};

}  // namespace

ProcessSource& system_processes() {
  static ProcProcesses* instance = new ProcProcesses();
  return *instance;
}

std::optional<std::string> process_name_of(std::int64_t pid) {
  if (pid <= 0) return std::nullopt;
  const std::string dir = "/proc/" + std::to_string(pid);
  // The executable's own name: a program may rename its main thread, which changes comm only.
  if (auto exe = exe_base(dir)) return exe;
  return name_in(dir);
}

}  // namespace vantorix
