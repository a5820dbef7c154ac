// The socket calls Linux and macOS share; socket_open_linux.cpp and socket_open_macos.cpp hold
// those that differ.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "server/socket_api.h"

namespace vantorix {

std::string os_error_text(int err) {
  return "[Errno " + std::to_string(err) + "] " + std::strerror(err);
}

int last_socket_error() { return errno; }

bool socket_would_block(int err) { return err == EAGAIN || err == EWOULDBLOCK; }

bool socket_call_interrupted(int err) { return err == EINTR; }

bool socket_out_of_handles(int err) {
  return err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM;
}

int socket_invalid_address_error() { return EINVAL; }

void close_socket(SocketHandle s) { ::close(s); }

void shutdown_socket(SocketHandle s, SocketSide side) {
  ::shutdown(s, side == SocketSide::send ? SHUT_WR : SHUT_RDWR);
}

int bind_listener(SocketHandle s, const std::string& host, int port) {
  int one = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) return EINVAL;
  return ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ? 0 : errno;
}

int start_listening(SocketHandle s) { return ::listen(s, SOMAXCONN) == 0 ? 0 : errno; }

int local_port(SocketHandle s) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

int connect_loopback_start(SocketHandle s, int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ? 0 : errno;
}

bool connect_in_progress(int err) { return err == EINPROGRESS; }

int pending_socket_error(SocketHandle s) {
  int err = 0;
  socklen_t len = sizeof err;
  ::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len);
  return err;
}

SocketWait wait_socket(SocketHandle s, SocketDirection direction, std::chrono::milliseconds timeout,
                       int& err) {
  pollfd p{s, static_cast<short>(direction == SocketDirection::read ? POLLIN : POLLOUT), 0};
  // A signal may break the wait off any number of times: the deadline stays.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() < 0) left = std::chrono::milliseconds(0);
    int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r > 0) return SocketWait::ready;
    if (r == 0) return SocketWait::timed_out;
    if (errno != EINTR) {
      err = errno;
      return SocketWait::failed;
    }
  }
}

std::ptrdiff_t receive_some(SocketHandle s, void* data, std::size_t size, int& err) {
  ssize_t n = ::recv(s, data, size, MSG_DONTWAIT);
  if (n < 0) err = errno;
  return n;
}

}  // namespace vantorix
