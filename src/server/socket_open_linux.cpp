// Linux makes a socket with its flags set in the same call, so that a program started meanwhile
// on another thread never inherits it; MSG_NOSIGNAL spares a SIGPIPE per send.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "server/socket_api.h"

namespace vantorix {

SocketHandle open_stream_socket(int& err) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) err = errno;
  return fd;
}

SocketHandle accept_connection(SocketHandle listener, int& err) {
  int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) err = errno;
  return fd;
}

std::ptrdiff_t send_some(SocketHandle s, const void* data, std::size_t size, int& err) {
  ssize_t n = ::send(s, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (n < 0) err = errno;
  return n;
}

}  // namespace vantorix
