#include "support/private_processes.h"

#ifdef __linux__
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#endif

namespace vantorix::testing_support {

#ifndef __linux__
const std::optional<std::string>& machine_processes_visible() {
  static const std::optional<std::string> why = std::string("no process namespaces here");
  return why;
}
std::optional<std::string> enter_private_processes() { return machine_processes_visible(); }
#else
namespace {

std::optional<std::string> g_visible = std::string("not entered");

bool write_text(const char* path, const std::string& text) {
  int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// Tells the waiting outside process why the namespace could not be made, and gives up.
[[noreturn]] void give_up(int report, const char* what) {
  const std::string text = std::string(what) + ": " + std::strerror(errno);
  (void)!::write(report, text.data(), text.size());
  ::_exit(1);
}

// Waits for `child` and ends this process the same way. Process 1 of a namespace cannot die of
// its own signal, so it tells a signal as 128 + its number, which is turned back here.
[[noreturn]] void end_like(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) ::_exit(1);
  }
  int signal_number = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (WIFEXITED(status) && WEXITSTATUS(status) > 128 && WEXITSTATUS(status) < 128 + 65) {
    signal_number = WEXITSTATUS(status) - 128;
  }
  if (signal_number != 0) {
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
  }
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

// Process 1 of the namespace: reaps every orphan until the tests end; leaving then ends
// whatever still runs inside.
[[noreturn]] void reap_until(pid_t tests) {
  for (;;) {
    int status = 0;
    pid_t done = ::waitpid(-1, &status, 0);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) ::_exit(1);
    if (done != tests) continue;
    if (WIFSIGNALED(status)) ::_exit(128 + WTERMSIG(status));
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
  }
}

}  // namespace

const std::optional<std::string>& machine_processes_visible() { return g_visible; }

std::optional<std::string> enter_private_processes() {
  int report[2];
  if (::pipe(report) != 0) return g_visible = std::string("pipe failed");
  ::fcntl(report[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(report[1], F_SETFD, FD_CLOEXEC);
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  // Everything is tried in a child first, so that this process is untouched when it fails.
  const pid_t keeper = ::fork();
  if (keeper < 0) return g_visible = std::string("fork failed");
  if (keeper > 0) {
    ::close(report[1]);
    std::string said;
    char buf[256];
    for (ssize_t n; (n = ::read(report[0], buf, sizeof buf)) != 0;) {
      if (n > 0) said.append(buf, static_cast<std::size_t>(n));
      if (n < 0 && errno != EINTR) break;
    }
    ::close(report[0]);
    if (said == "ok") end_like(keeper);  // the tests ran inside
    ::waitpid(keeper, nullptr, 0);
    return g_visible = said.empty() ? std::string("the namespace's first process ended") : said;
  }

  // The keeper: makes the namespaces (a user namespace only where needed: it lets an ordinary
  // user make the other two) and stays outside them, in step with the process that started it.
  ::close(report[0]);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  int flags = CLONE_NEWPID | CLONE_NEWNS;
  if (uid != 0) flags |= CLONE_NEWUSER;
  if (::unshare(flags) != 0) give_up(report[1], "unshare");
  if (uid != 0 &&
      (!write_text("/proc/self/setgroups", "deny") ||
       !write_text("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
       !write_text("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))) {
    give_up(report[1], "user namespace map");
  }
  const pid_t first = ::fork();
  if (first < 0) give_up(report[1], "fork");
  if (first > 0) {
    ::close(report[1]);
    end_like(first);
  }

  // Process 1: its own /proc, then the tests in a child of it.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    give_up(report[1], "private mounts");
  }
  if (::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
    give_up(report[1], "mount /proc");
  }
  const pid_t tests = ::fork();
  if (tests < 0) give_up(report[1], "fork");
  if (tests > 0) {
    (void)!::write(report[1], "ok", 2);
    ::close(report[1]);
    reap_until(tests);
  }
  ::close(report[1]);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  g_visible.reset();
  return std::nullopt;
}
#endif

}  // namespace vantorix::testing_support
