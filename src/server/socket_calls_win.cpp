// The socket calls on Winsock. Sockets the server and its clients use are non-blocking: those
// made here are set so, and so are accepted ones (an accepted socket would otherwise inherit the
// listener's event selection).
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platforms/windows/wide_text.h"
#include "server/socket_api.h"

namespace vantorix {
namespace {

SOCKET as_socket(SocketHandle s) { return static_cast<SOCKET>(s); }

void set_non_blocking(SOCKET s) {
  u_long on = 1;
  ::ioctlsocket(s, FIONBIO, &on);
}

}  // namespace

std::string os_error_text(int err) {
  // Winsock errors read like their POSIX counterparts: "[WinError N] text".
  return win32_error_text(static_cast<std::uint32_t>(err));
}

int last_socket_error() { return ::WSAGetLastError(); }

bool socket_would_block(int err) { return err == WSAEWOULDBLOCK; }

bool socket_call_interrupted(int) { return false; }

bool socket_out_of_handles(int err) { return err == WSAEMFILE || err == WSAENOBUFS; }

int socket_invalid_address_error() { return WSAEINVAL; }

SocketHandle open_stream_socket(int& err) {
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    err = ::WSAGetLastError();
    return kNoSocket;
  }
  set_non_blocking(s);
  return static_cast<SocketHandle>(s);
}

void close_socket(SocketHandle s) { ::closesocket(as_socket(s)); }

void shutdown_socket(SocketHandle s, SocketSide side) {
  ::shutdown(as_socket(s), side == SocketSide::send ? SD_SEND : SD_BOTH);
}

int bind_listener(SocketHandle s, const std::string& host, int port) {
  // Windows' default, with no option: another user's process cannot take the port, and a
  // restart binds although connections of the previous run are still closing. SO_REUSEADDR
  // would let any process bind the same port; SO_EXCLUSIVEADDRUSE refuses the bind while
  // connections the previous listener accepted are still closing, which is every restart
  // within a couple of minutes of serving.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(port));
  if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) return WSAEINVAL;
  return ::bind(as_socket(s), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0
             ? 0
             : ::WSAGetLastError();
}

int start_listening(SocketHandle s) {
  return ::listen(as_socket(s), SOMAXCONN) == 0 ? 0 : ::WSAGetLastError();
}

int local_port(SocketHandle s) {
  sockaddr_in addr{};
  int len = sizeof addr;
  ::getsockname(as_socket(s), reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

SocketHandle accept_connection(SocketHandle listener, int& err) {
  SOCKET conn = ::accept(as_socket(listener), nullptr, nullptr);
  if (conn == INVALID_SOCKET) {
    err = ::WSAGetLastError();
    return kNoSocket;
  }
  // An accepted socket inherits the listener's event selection: drop it, keep non-blocking.
  ::WSAEventSelect(conn, nullptr, 0);
  set_non_blocking(conn);
  return static_cast<SocketHandle>(conn);
}

int connect_loopback_start(SocketHandle s, int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return ::connect(as_socket(s), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0
             ? 0
             : ::WSAGetLastError();
}

bool connect_in_progress(int err) { return err == WSAEWOULDBLOCK; }

int pending_socket_error(SocketHandle s) {
  int err = 0;
  int len = sizeof err;
  ::getsockopt(as_socket(s), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len);
  return err;
}

SocketWait wait_socket(SocketHandle s, SocketDirection direction, std::chrono::milliseconds timeout,
                       int& err) {
  const short events = direction == SocketDirection::read ? POLLRDNORM : POLLWRNORM;
  WSAPOLLFD p{as_socket(s), events, 0};
  int r = ::WSAPoll(&p, 1, static_cast<INT>(timeout.count()));
  if (r > 0) {
    // A refused connection shows as an error or hang-up instead of writability.
    if (events == POLLWRNORM && (p.revents & (POLLERR | POLLHUP)) != 0 &&
        (p.revents & POLLWRNORM) == 0) {
      int pending = pending_socket_error(s);
      err = pending != 0 ? pending : WSAECONNREFUSED;
      return SocketWait::failed;
    }
    return SocketWait::ready;
  }
  if (r == 0) return SocketWait::timed_out;
  err = ::WSAGetLastError();
  return SocketWait::failed;
}

std::ptrdiff_t receive_some(SocketHandle s, void* data, std::size_t size, int& err) {
  int n = ::recv(as_socket(s), static_cast<char*>(data), static_cast<int>(size), 0);
  if (n < 0) err = ::WSAGetLastError();
  return n;
}

std::ptrdiff_t send_some(SocketHandle s, const void* data, std::size_t size, int& err) {
  int n = ::send(as_socket(s), static_cast<const char*>(data), static_cast<int>(size), 0);
  if (n < 0) err = ::WSAGetLastError();
  return n;
}

}  // namespace vantorix
