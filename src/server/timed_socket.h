#pragma once
#include <boost/asio/buffer.hpp>
#include <boost/system/error_code.hpp>
#include <boost/system/system_error.hpp>
#include <chrono>
#include <cstddef>
#include <string_view>

#include "server/socket_api.h"

namespace vantorix {

// A connected TCP socket on which every single read and write waits at most `timeout`.
// Meets Beast's SyncReadStream and SyncWriteStream, so the HTTP client can run over it too.
// Sockets reach it in non-blocking mode or are only ever read and written without waiting.
class TimedSocket {
 public:
  TimedSocket(SocketHandle fd, std::chrono::milliseconds timeout) : fd_(fd), timeout_(timeout) {}
  ~TimedSocket();
  TimedSocket(const TimedSocket&) = delete;
  TimedSocket& operator=(const TimedSocket&) = delete;
  TimedSocket(TimedSocket&& other) noexcept : fd_(other.fd_), timeout_(other.timeout_) {
    other.fd_ = kNoSocket;
  }

  // Connects to 127.0.0.1:port within `timeout`; throws boost::system::system_error.
  static TimedSocket connect_loopback(int port, std::chrono::milliseconds timeout);

  SocketHandle fd() const { return fd_; }
  // Gives the descriptor up without closing it.
  SocketHandle release() {
    SocketHandle f = fd_;
    fd_ = kNoSocket;
    return f;
  }

  // One read of at most `size` bytes: 0 with eof at the peer's end, timed_out after the wait.
  std::size_t read_raw(void* data, std::size_t size, boost::system::error_code& ec);
  std::size_t write_raw(const void* data, std::size_t size, boost::system::error_code& ec);
  // Writes everything or fails.
  void write_all(std::string_view bytes, boost::system::error_code& ec);
  // Ends our sending side and closes the socket.
  void shutdown_and_close();

  template <class MutableBufferSequence>
  std::size_t read_some(const MutableBufferSequence& buffers, boost::system::error_code& ec) {
    for (auto it = boost::asio::buffer_sequence_begin(buffers);
         it != boost::asio::buffer_sequence_end(buffers); ++it) {
      boost::asio::mutable_buffer b(*it);
      if (b.size() > 0) return read_raw(b.data(), b.size(), ec);
    }
    ec = {};
    return 0;
  }
  template <class MutableBufferSequence>
  std::size_t read_some(const MutableBufferSequence& buffers) {
    boost::system::error_code ec;
    std::size_t n = read_some(buffers, ec);
    if (ec) throw boost::system::system_error(ec);
    return n;
  }
  template <class ConstBufferSequence>
  std::size_t write_some(const ConstBufferSequence& buffers, boost::system::error_code& ec) {
    for (auto it = boost::asio::buffer_sequence_begin(buffers);
         it != boost::asio::buffer_sequence_end(buffers); ++it) {
      boost::asio::const_buffer b(*it);
      if (b.size() > 0) return write_raw(b.data(), b.size(), ec);
    }
    ec = {};
    return 0;
  }
  template <class ConstBufferSequence>
  std::size_t write_some(const ConstBufferSequence& buffers) {
    boost::system::error_code ec;
    std::size_t n = write_some(buffers, ec);
    if (ec) throw boost::system::system_error(ec);
    return n;
  }

 private:
  bool wait_for(SocketDirection direction, boost::system::error_code& ec);

  SocketHandle fd_;
  std::chrono::milliseconds timeout_;
};

}  // namespace vantorix
