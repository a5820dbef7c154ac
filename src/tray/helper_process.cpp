#include "tray/helper_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "platforms/cloexec.h"

extern char** environ;

namespace vantorix {
namespace {

// The descriptor on which the helper finds its end of the socket.
constexpr int kHelperFd = 3;

// Signals whose ignored state (SIGPIPE, for one) would otherwise pass into the helper.
constexpr int kDefaultSignals[] = {SIGPIPE, SIGINT,  SIGQUIT, SIGTERM, SIGHUP,  SIGCHLD,
                                   SIGUSR1, SIGUSR2, SIGALRM, SIGTSTP, SIGTTIN, SIGTTOU};

std::string errno_text(int err) { return std::strerror(err); }

std::vector<std::string> environment_with(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& x : extra) {
      if (std::string_view(x).substr(0, x.find('=')) == name) replaced = true;
    }
    if (!replaced) env.emplace_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

std::vector<char*> c_strings(std::vector<std::string>& items) {
  std::vector<char*> out;
  out.reserve(items.size() + 1);
  for (std::string& s : items) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

TrayHelperProcess::TrayHelperProcess(const std::vector<std::string>& argv,
                                     const std::vector<std::string>& extra_env) {
  if (argv.empty()) throw std::runtime_error("no tray helper program given");
  int fds[2];
  if (const int err = cloexec_socket_pair(fds); err != 0) {
    throw std::runtime_error("cannot create the tray helper's socket: " + errno_text(err));
  }
  fd_ = fds[0];
  int child_fd = fds[1];
  // dup2 onto the same number would leave close-on-exec set.
  if (child_fd == kHelperFd) {
    child_fd = ::fcntl(fds[1], F_DUPFD_CLOEXEC, kHelperFd + 1);
    ::close(fds[1]);
  }

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  int rc = child_fd < 0 ? errno : 0;
  if (rc == 0) rc = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (rc == 0) rc = posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (rc == 0) rc = posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions, child_fd, kHelperFd);
  sigset_t mask;
  sigemptyset(&mask);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : kDefaultSignals) sigaddset(&defaults, sig);
  if (rc == 0) rc = posix_spawnattr_setsigmask(&attr, &mask);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(&attr, &defaults);
  if (rc == 0) rc = posix_spawnattr_setpgroup(&attr, 0);
  if (rc == 0) {
    rc = posix_spawnattr_setflags(
        &attr, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                  POSIX_SPAWN_SETPGROUP | kSpawnOnlyNamedDescriptors));
  }
  if (rc == 0) {
    std::vector<std::string> args = argv;
    std::vector<std::string> env = environment_with(extra_env);
    std::vector<char*> c_args = c_strings(args);
    std::vector<char*> c_env = c_strings(env);
    rc = ::posix_spawn(&pid_, c_args[0], &actions, &attr, c_args.data(), c_env.data());
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (child_fd >= 0) ::close(child_fd);
  if (rc != 0) {
    ::close(fd_);
    fd_ = -1;
    pid_ = -1;
    throw std::runtime_error("cannot start the tray helper " + argv[0] + ": " + errno_text(rc));
  }
}

TrayHelperProcess::~TrayHelperProcess() {
  if (fd_ >= 0) ::close(fd_);
  finish(std::chrono::milliseconds(0));
}

TrayHelperProcess::Read TrayHelperProcess::read_some(TrayMessageReader& reader,
                                                     std::chrono::milliseconds timeout) {
  pollfd p{fd_, POLLIN, 0};
  const int n = ::poll(&p, 1, static_cast<int>(timeout.count()));
  if (n == 0) return Read::timeout;
  if (n < 0) return errno == EINTR ? Read::timeout : Read::ended;
  char buf[4096];
  const ssize_t got = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
  if (got > 0) {
    reader.feed(std::string_view(buf, static_cast<std::size_t>(got)));
    return Read::data;
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return Read::timeout;
  return Read::ended;
}

int TrayHelperProcess::send(std::string_view line) {
  const ssize_t sent = ::send(fd_, line.data(), line.size(), MSG_DONTWAIT | kSendNoSigpipe);
  if (sent == static_cast<ssize_t>(line.size())) return 0;
  return sent < 0 ? errno : EAGAIN;
}

void TrayHelperProcess::finish(std::chrono::milliseconds grace) {
  if (reaped_ || pid_ <= 0) return;
  const auto deadline = std::chrono::steady_clock::now() + grace;
  int status = 0;
  for (;;) {
    const pid_t w = ::waitpid(pid_, &status, WNOHANG);
    if (w == pid_ || (w < 0 && errno != EINTR)) {
      reaped_ = true;
      clean_exit_ = w == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
      return;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid_, SIGKILL);
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
}

}  // namespace vantorix
