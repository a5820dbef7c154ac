#include "server/timed_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/error.hpp>
#include <cerrno>

namespace vantorix {
namespace {

boost::system::error_code errno_code(int err) { return {err, boost::system::system_category()}; }

}  // namespace

TimedSocket::~TimedSocket() {
  if (fd_ >= 0) ::close(fd_);
}

TimedSocket TimedSocket::connect_loopback(int port, std::chrono::milliseconds timeout) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) throw boost::system::system_error(errno_code(errno), "socket");
  TimedSocket sock(fd, timeout);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (errno != EINPROGRESS) throw boost::system::system_error(errno_code(errno), "connect");
    boost::system::error_code ec;
    if (!sock.wait_for(POLLOUT, ec)) throw boost::system::system_error(ec, "connect");
    int err = 0;
    socklen_t len = sizeof err;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
    if (err != 0) throw boost::system::system_error(errno_code(err), "connect");
  }
  return sock;
}

bool TimedSocket::wait_for(short events, boost::system::error_code& ec) {
  pollfd p{fd_, events, 0};
  auto deadline = std::chrono::steady_clock::now() + timeout_;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() < 0) left = std::chrono::milliseconds(0);
    int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r > 0) return true;
    if (r == 0) {
      ec = boost::asio::error::timed_out;
      return false;
    }
    if (errno != EINTR) {
      ec = errno_code(errno);
      return false;
    }
  }
}

std::size_t TimedSocket::read_raw(void* data, std::size_t size, boost::system::error_code& ec) {
  ec = {};
  for (;;) {
    ssize_t n = ::recv(fd_, data, size, MSG_DONTWAIT);
    if (n > 0) return static_cast<std::size_t>(n);
    if (n == 0) {
      ec = boost::asio::error::eof;
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      ec = errno_code(errno);
      return 0;
    }
    if (!wait_for(POLLIN, ec)) return 0;
  }
}

std::size_t TimedSocket::write_raw(const void* data, std::size_t size,
                                   boost::system::error_code& ec) {
  ec = {};
  for (;;) {
    ssize_t n = ::send(fd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      ec = errno_code(errno);
      return 0;
    }
    if (!wait_for(POLLOUT, ec)) return 0;
  }
}

void TimedSocket::write_all(std::string_view bytes, boost::system::error_code& ec) {
  ec = {};
  while (!bytes.empty()) {
    std::size_t n = write_raw(bytes.data(), bytes.size(), ec);
    if (ec) return;
    bytes.remove_prefix(n);
  }
}

void TimedSocket::shutdown_and_close() {
  if (fd_ < 0) return;
  ::shutdown(fd_, SHUT_WR);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace vantorix
