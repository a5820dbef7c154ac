#include "server/timed_socket.h"

#include <boost/asio/error.hpp>

#include "server/socket_api.h"

namespace vantorix {
namespace {

// Socket errors are the system's own codes, which its category names.
boost::system::error_code system_code(int err) { return {err, boost::system::system_category()}; }

}  // namespace

TimedSocket::~TimedSocket() {
  if (fd_ != kNoSocket) close_socket(fd_);
}

TimedSocket TimedSocket::connect_loopback(int port, std::chrono::milliseconds timeout) {
  int err = 0;
  SocketHandle s = open_stream_socket(err);
  if (s == kNoSocket) throw boost::system::system_error(system_code(err), "socket");
  TimedSocket sock(s, timeout);
  err = connect_loopback_start(s, port);
  if (err != 0) {
    if (!connect_in_progress(err)) throw boost::system::system_error(system_code(err), "connect");
    boost::system::error_code ec;
    if (!sock.wait_for(SocketDirection::write, ec))
      throw boost::system::system_error(ec, "connect");
    err = pending_socket_error(s);
    if (err != 0) throw boost::system::system_error(system_code(err), "connect");
  }
  return sock;
}

bool TimedSocket::wait_for(SocketDirection direction, boost::system::error_code& ec) {
  int err = 0;
  switch (wait_socket(fd_, direction, timeout_, err)) {
    case SocketWait::ready:
      return true;
    case SocketWait::timed_out:
      ec = boost::asio::error::timed_out;
      return false;
    case SocketWait::failed:
      break;
  }
  ec = system_code(err);
  return false;
}

std::size_t TimedSocket::read_raw(void* data, std::size_t size, boost::system::error_code& ec) {
  ec = {};
  for (;;) {
    int err = 0;
    std::ptrdiff_t n = receive_some(fd_, data, size, err);
    if (n > 0) return static_cast<std::size_t>(n);
    if (n == 0) {
      ec = boost::asio::error::eof;
      return 0;
    }
    if (socket_call_interrupted(err)) continue;
    if (!socket_would_block(err)) {
      ec = system_code(err);
      return 0;
    }
    if (!wait_for(SocketDirection::read, ec)) return 0;
  }
}

std::size_t TimedSocket::write_raw(const void* data, std::size_t size,
                                   boost::system::error_code& ec) {
  ec = {};
  for (;;) {
    int err = 0;
    std::ptrdiff_t n = send_some(fd_, data, size, err);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (socket_call_interrupted(err)) continue;
    if (!socket_would_block(err)) {
      ec = system_code(err);
      return 0;
    }
    if (!wait_for(SocketDirection::write, ec)) return 0;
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
  if (fd_ == kNoSocket) return;
  shutdown_socket(fd_, SocketSide::send);
  close_socket(fd_);
  fd_ = kNoSocket;
}

}  // namespace vantorix
