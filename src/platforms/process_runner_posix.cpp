#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string_view>
#include <thread>
#include <vector>

#include "platforms/cloexec.h"
#include "platforms/process_runner.h"

extern char** environ;

namespace vantorix {
namespace {

using Clock = std::chrono::steady_clock;

// How long one wait for output may last before the child's exit is checked. A child that
// exits while a descendant still holds its output pipe is noticed within this slice.
constexpr std::chrono::milliseconds kWaitSlice{50};
constexpr std::size_t kReadChunk = 65536;

// Signals whose ignored state would otherwise pass into the child.
constexpr int kDefaultSignals[] = {SIGPIPE, SIGINT,  SIGQUIT, SIGTERM, SIGHUP,  SIGCHLD,
                                   SIGUSR1, SIGUSR2, SIGALRM, SIGTSTP, SIGTTIN, SIGTTOU};

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

std::string errno_text(int err) { return std::strerror(err); }

// Spawn attributes and file actions, released on every path.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attr_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // Returns 0 or an error number.
  int prepare(int stdout_fd) {
    int rc = posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
    if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions_, stdout_fd, 1);
    if (rc == 0) rc = posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0);
    if (rc != 0) return rc;
    sigset_t mask;
    sigemptyset(&mask);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : kDefaultSignals) sigaddset(&defaults, sig);
    rc = posix_spawnattr_setsigmask(&attr_, &mask);
    if (rc == 0) rc = posix_spawnattr_setsigdefault(&attr_, &defaults);
    if (rc == 0) rc = posix_spawnattr_setpgroup(&attr_, 0);
    if (rc == 0) {
      rc = posix_spawnattr_setflags(
          &attr_, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                     POSIX_SPAWN_SETPGROUP | kSpawnOnlyNamedDescriptors));
    }
    return rc;
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attr() const { return &attr_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

// Blocking reap; returns the wait status, or nothing when the child is not ours to wait for.
bool reap(pid_t pid, int& status) {
  for (;;) {
    pid_t w = ::waitpid(pid, &status, 0);
    if (w == pid) return true;
    if (w < 0 && errno == EINTR) continue;
    return false;
  }
}

void kill_group(pid_t pid) {
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);  // in case the child left its group
}

int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return -1;
}

// Hands what the pipe holds now to `sink`, without waiting, until `sink` answers false.
void drain(int fd, const std::function<bool(std::string_view)>& sink) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  std::vector<char> buf(kReadChunk);
  for (;;) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n > 0) {
      if (!sink(std::string_view(buf.data(), static_cast<std::size_t>(n)))) return;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return;  // end of data, nothing more for now, or an error
  }
}

std::string duration_text(std::chrono::milliseconds d) {
  if (d.count() % 1000 == 0) return std::to_string(d.count() / 1000) + " seconds";
  return std::to_string(d.count()) + " ms";
}

}  // namespace

std::string command_text(const std::vector<std::string>& argv) {
  std::string text;
  for (const auto& arg : argv) {
    if (!text.empty()) text += ' ';
    text += arg.empty() ? "''" : arg;
  }
  return text;
}

RunResult run_program_streaming(const std::vector<std::string>& argv,
                                std::chrono::milliseconds timeout,
                                const std::function<bool(std::string_view)>& sink) {
  RunResult result;
  if (argv.empty()) {
    result.error = "no program given";
    return result;
  }

  int fds[2];
  if (const int err = cloexec_pipe(fds); err != 0) {
    result.error = "cannot create a pipe for '" + argv[0] + "': " + errno_text(err);
    return result;
  }
  Fd read_end(fds[0]);
  Fd write_end(fds[1]);

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_t pid = -1;
  int rc;
  {
    SpawnSetup setup;
    rc = setup.prepare(write_end.get());
    if (rc == 0) {
      rc = ::posix_spawnp(&pid, args[0], setup.actions(), setup.attr(), args.data(), environ);
    }
  }
  write_end.reset();
  if (rc != 0) {
    if (rc == ENOENT) {
      result.status = RunResult::Status::missing;
      result.error = "program not found: " + argv[0];
    } else {
      result.error = "cannot run '" + argv[0] + "': " + errno_text(rc);
    }
    return result;
  }

  const auto deadline = Clock::now() + timeout;
  bool eof = false;
  bool stopped = false;
  int wait_status = 0;
  bool exited = false;
  auto pause = std::chrono::milliseconds(1);
  // On the heap: request threads run scans on small stacks.
  std::vector<char> buf(kReadChunk);

  while (!exited && !stopped) {
    const auto now = Clock::now();
    if (now >= deadline) break;
    if (!eof) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
      pollfd p{read_end.get(), POLLIN, 0};
      int n = ::poll(&p, 1, static_cast<int>(std::min(left, kWaitSlice).count()));
      if (n < 0 && errno != EINTR) {
        const int err = errno;
        kill_group(pid);
        reap(pid, wait_status);
        result.error = "cannot read the output of '" + argv[0] + "': " + errno_text(err);
        return result;
      }
      if (n > 0) {
        ssize_t got = ::read(read_end.get(), buf.data(), buf.size());
        if (got > 0) {
          stopped = !sink(std::string_view(buf.data(), static_cast<std::size_t>(got)));
          continue;
        }
        if (got == 0 || (errno != EINTR && errno != EAGAIN)) eof = true;
        continue;
      }
    }
    pid_t w = ::waitpid(pid, &wait_status, WNOHANG);
    if (w == pid) {
      exited = true;
      if (!eof) drain(read_end.get(), sink);
      break;
    }
    if (w < 0 && errno != EINTR) {
      result.error = "lost track of '" + argv[0] + "': " + errno_text(errno);
      return result;
    }
    if (eof) {
      // Output is complete; the child is on its way out.
      std::this_thread::sleep_for(
          std::min(pause, std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now())));
      pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
  }

  if (stopped) {
    kill_group(pid);
    reap(pid, wait_status);
    result.status = RunResult::Status::stopped;
    return result;
  }
  if (!exited) {
    kill_group(pid);
    reap(pid, wait_status);
    result.status = RunResult::Status::timed_out;
    result.error = "command '" + command_text(argv) + "' timed out after " + duration_text(timeout);
    return result;
  }
  result.status = RunResult::Status::exited;
  result.exit_code = exit_code_of(wait_status);
  return result;
}

RunResult run_program(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                      std::size_t max_output) {
  std::string output;
  bool too_large = false;
  RunResult result = run_program_streaming(argv, timeout, [&](std::string_view piece) {
    output.append(piece);
    too_large = output.size() > max_output;
    return !too_large;
  });
  if (too_large) {
    result.status = RunResult::Status::failed;
    result.exit_code = -1;
    result.error = "output of '" + command_text(argv) + "' is larger than " +
                   std::to_string(max_output) + " bytes";
    return result;
  }
  if (result.status != RunResult::Status::failed) result.output = std::move(output);
  return result;
}

}  // namespace vantorix
