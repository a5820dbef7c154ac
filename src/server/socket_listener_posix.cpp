#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platforms/cloexec.h"
#include "server/socket_listener.h"

namespace vantorix {
namespace {

int g_interrupt_pipe[2] = {-1, -1};

// A pipe not inherited by started programs, non-blocking so that neither the signal handler's
// write nor the drain can ever wait; false when none can be made.
bool open_wake_pipe(int fds[2]) {
  if (cloexec_pipe(fds) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    const int flags = ::fcntl(fds[i], F_GETFL);
    if (flags < 0 || ::fcntl(fds[i], F_SETFL, flags | O_NONBLOCK) != 0) {
      ::close(fds[0]);
      ::close(fds[1]);
      return false;
    }
  }
  return true;
}

void on_interrupt(int) {
  int saved = errno;
  if (g_interrupt_pipe[1] >= 0) {
    char b = 1;
    [[maybe_unused]] auto n = ::write(g_interrupt_pipe[1], &b, 1);
  }
  errno = saved;
}

void drain_interrupt() {
  char drain[16];
  while (::read(g_interrupt_pipe[0], drain, sizeof drain) > 0) {
  }
}

}  // namespace

void catch_interrupt() {
  if (g_interrupt_pipe[0] < 0 && !open_wake_pipe(g_interrupt_pipe)) {
    g_interrupt_pipe[0] = g_interrupt_pipe[1] = -1;
    return;
  }
  struct sigaction sa {};
  sa.sa_handler = on_interrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  ::sigaction(SIGINT, &sa, nullptr);
}

void release_interrupt() {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGINT, &sa, nullptr);
}

ListenerEvent wait_for_connection(SocketHandle listener, std::chrono::milliseconds wait, int& err) {
  pollfd fds[2] = {{listener, POLLIN, 0}, {g_interrupt_pipe[0], POLLIN, 0}};
  int nfds = g_interrupt_pipe[0] >= 0 ? 2 : 1;
  int r = ::poll(fds, static_cast<nfds_t>(nfds), static_cast<int>(wait.count()));
  if (r < 0) {
    if (errno == EINTR) return ListenerEvent::nothing;
    err = errno;
    return ListenerEvent::failed;
  }
  if (nfds == 2 && (fds[1].revents & POLLIN)) {
    drain_interrupt();
    return ListenerEvent::interrupted;
  }
  if (fds[0].revents & (POLLERR | POLLNVAL)) {
    err = EBADF;
    return ListenerEvent::failed;
  }
  return (fds[0].revents & POLLIN) != 0 ? ListenerEvent::connection : ListenerEvent::nothing;
}

bool connection_within(SocketHandle listener, std::chrono::milliseconds wait) {
  pollfd p{listener, POLLIN, 0};
  return ::poll(&p, 1, static_cast<int>(wait.count())) > 0;
}

bool interrupted_within(std::chrono::milliseconds wait) {
  pollfd p{g_interrupt_pipe[0], POLLIN, 0};
  int r = ::poll(&p, g_interrupt_pipe[0] >= 0 ? 1 : 0, static_cast<int>(wait.count()));
  if (r > 0 && (p.revents & POLLIN)) {
    drain_interrupt();
    return true;
  }
  return false;
}

}  // namespace vantorix
