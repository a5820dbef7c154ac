// macOS has neither accept4, the SOCK_ flags of socket() nor MSG_NOSIGNAL. The flags are
// set right after the call: a program started on another thread in between would hold a copy
// of the descriptor until it ends (the monitor's programs are short-lived). SO_NOSIGPIPE on each
// socket keeps a send to a closed peer from raising SIGPIPE.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "server/socket_api.h"

namespace vantorix {
namespace {

void add_descriptor_flag(int fd, int flag) {
  int flags = ::fcntl(fd, F_GETFD);
  if (flags >= 0) ::fcntl(fd, F_SETFD, flags | flag);
}

void set_status_flag(int fd, int flag, bool on) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, on ? (flags | flag) : (flags & ~flag));
}

void no_sigpipe(int fd) {
#ifdef SO_NOSIGPIPE
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one);
#else
  // This personality built for Linux, which has no such option: the process ignores SIGPIPE
  // instead (the programs it starts get the default back).
  (void)fd;
  static std::once_flag ignored;
  std::call_once(ignored, [] { ::signal(SIGPIPE, SIG_IGN); });
#endif
}

}  // namespace

SocketHandle open_stream_socket(int& err) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) {
    err = errno;
    return fd;
  }
  add_descriptor_flag(fd, FD_CLOEXEC);
  set_status_flag(fd, O_NONBLOCK, true);
  no_sigpipe(fd);
  return fd;
}

SocketHandle accept_connection(SocketHandle listener, int& err) {
  int fd = ::accept(listener, nullptr, nullptr);
  if (fd < 0) {
    err = errno;
    return fd;
  }
  add_descriptor_flag(fd, FD_CLOEXEC);
  // BSD sockets inherit the listener's O_NONBLOCK; Linux's do not, and the two builds behave
  // alike.
  set_status_flag(fd, O_NONBLOCK, false);
  no_sigpipe(fd);
  return fd;
}

std::ptrdiff_t send_some(SocketHandle s, const void* data, std::size_t size, int& err) {
  ssize_t n = ::send(s, data, size, MSG_DONTWAIT);
  if (n < 0) err = errno;
  return n;
}

}  // namespace vantorix
