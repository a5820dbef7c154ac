// The timed socket on Winsock. Sockets reach it in non-blocking mode (the server's accept and
// connect_loopback set it). Socket handles fit in an int (the system keeps handle values below
// 2^24), so the descriptor interface is shared with the POSIX build.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <boost/asio/error.hpp>

#include "server/timed_socket.h"

namespace vantorix {
namespace {

boost::system::error_code wsa_code(int err) { return {err, boost::system::system_category()}; }

SOCKET as_socket(int fd) { return static_cast<SOCKET>(fd); }

void set_non_blocking(SOCKET s) {
  u_long on = 1;
  ::ioctlsocket(s, FIONBIO, &on);
}

}  // namespace

TimedSocket::~TimedSocket() {
  if (fd_ >= 0) ::closesocket(as_socket(fd_));
}

TimedSocket TimedSocket::connect_loopback(int port, std::chrono::milliseconds timeout) {
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET)
    throw boost::system::system_error(wsa_code(::WSAGetLastError()), "socket");
  TimedSocket sock(static_cast<int>(s), timeout);
  set_non_blocking(s);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    int err = ::WSAGetLastError();
    if (err != WSAEWOULDBLOCK) throw boost::system::system_error(wsa_code(err), "connect");
    boost::system::error_code ec;
    if (!sock.wait_for(POLLWRNORM, ec)) throw boost::system::system_error(ec, "connect");
    int so_error = 0;
    int len = sizeof so_error;
    ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&so_error), &len);
    if (so_error != 0) throw boost::system::system_error(wsa_code(so_error), "connect");
  }
  return sock;
}

bool TimedSocket::wait_for(short events, boost::system::error_code& ec) {
  WSAPOLLFD p{as_socket(fd_), events, 0};
  int r = ::WSAPoll(&p, 1, static_cast<INT>(timeout_.count()));
  if (r > 0) {
    // A refused connection shows as an error or hang-up instead of writability.
    if (events == POLLWRNORM && (p.revents & (POLLERR | POLLHUP)) != 0 &&
        (p.revents & POLLWRNORM) == 0) {
      int so_error = 0;
      int len = sizeof so_error;
      ::getsockopt(as_socket(fd_), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&so_error), &len);
      ec = wsa_code(so_error != 0 ? so_error : WSAECONNREFUSED);
      return false;
    }
    return true;
  }
  if (r == 0) {
    ec = boost::asio::error::timed_out;
    return false;
  }
  ec = wsa_code(::WSAGetLastError());
  return false;
}

std::size_t TimedSocket::read_raw(void* data, std::size_t size, boost::system::error_code& ec) {
  ec = {};
  for (;;) {
    int n = ::recv(as_socket(fd_), static_cast<char*>(data), static_cast<int>(size), 0);
    if (n > 0) return static_cast<std::size_t>(n);
    if (n == 0) {
      ec = boost::asio::error::eof;
      return 0;
    }
    int err = ::WSAGetLastError();
    if (err != WSAEWOULDBLOCK) {
      ec = wsa_code(err);
      return 0;
    }
    if (!wait_for(POLLRDNORM, ec)) return 0;
  }
}

std::size_t TimedSocket::write_raw(const void* data, std::size_t size,
                                   boost::system::error_code& ec) {
  ec = {};
  for (;;) {
    int n = ::send(as_socket(fd_), static_cast<const char*>(data), static_cast<int>(size), 0);
    if (n >= 0) return static_cast<std::size_t>(n);
    int err = ::WSAGetLastError();
    if (err != WSAEWOULDBLOCK) {
      ec = wsa_code(err);
      return 0;
    }
    if (!wait_for(POLLWRNORM, ec)) return 0;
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
  ::shutdown(as_socket(fd_), SD_SEND);
  ::closesocket(as_socket(fd_));
  fd_ = -1;
}

}  // namespace vantorix
