// StableServer on Winsock. The loop is the POSIX one's; the wait covers the listening socket
// and the console-control event, as the self-pipe does there.
#include <winsock2.h>
#include <ws2tcpip.h>
// after winsock2.h
#include <windows.h>

#include <atomic>
#include <thread>

#include "core/error_text.h"
#include "core/fd_limit.h"
#include "core/logger.h"
#include "platforms/windows/wide_text.h"
#include "server/connection_limits.h"
#include "server/connection_threads.h"
#include "server/http_server.h"

namespace vantorix {
namespace {

constexpr int kAcceptBatch = 64;

// Set by Ctrl+C while the loop runs; manual reset, cleared when the loop takes the interrupt.
HANDLE interrupt_event() {
  static HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

BOOL WINAPI on_console_control(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
  ::SetEvent(interrupt_event());
  return TRUE;
}

// The accept-readiness event of each listening socket.
HANDLE accept_event_for(int fd) {
  thread_local int bound_fd = -1;
  thread_local HANDLE event = nullptr;
  if (bound_fd != fd) {
    if (event == nullptr) event = ::WSACreateEvent();
    ::WSAEventSelect(static_cast<SOCKET>(fd), event, FD_ACCEPT);
    bound_fd = fd;
  }
  return event;
}

[[noreturn]] void throw_os_error(int err) { throw OsError(err); }

SOCKET accept_socket(SOCKET listener) {
  SOCKET conn = ::accept(listener, nullptr, nullptr);
  if (conn == INVALID_SOCKET) return conn;
  // An accepted socket inherits the listener's event selection: drop it, keep non-blocking.
  ::WSAEventSelect(conn, nullptr, 0);
  u_long on = 1;
  ::ioctlsocket(conn, FIONBIO, &on);
  return conn;
}

}  // namespace

std::string os_error_text(int err) {
  // Winsock errors read like their POSIX counterparts: "[WinError N] text".
  return win32_error_text(static_cast<std::uint32_t>(err));
}

StableServer::StableServer(const std::string& host, int port, ConnectionHandler handler)
    : threads_(
          ConnectionThreads::create(std::move(handler), connection_limits_for(open_file_limit()))) {
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) throw_os_error(::WSAGetLastError());
  // Winsock's SO_REUSEADDR would let a second agent bind the same port; exclusive use keeps
  // the POSIX meaning (a second bind fails) while a closed predecessor does not block a restart.
  BOOL on = TRUE;
  ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(port));
  if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
    ::closesocket(s);
    throw_os_error(WSAEINVAL);
  }
  if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(s, SOMAXCONN) != 0) {
    int err = ::WSAGetLastError();
    ::closesocket(s);
    throw_os_error(err);
  }
  int len = sizeof addr;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  fd_ = static_cast<int>(s);
}

StableServer::~StableServer() {
  if (fd_ >= 0) ::closesocket(static_cast<SOCKET>(fd_));
}

void StableServer::install_interrupt_handler() {
  ::ResetEvent(interrupt_event());
  ::SetConsoleCtrlHandler(on_console_control, TRUE);
}

void StableServer::restore_default_interrupt() {
  ::SetConsoleCtrlHandler(on_console_control, FALSE);
}

bool StableServer::wait_readable(std::chrono::milliseconds wait) {
  HANDLE events[2] = {accept_event_for(fd_), interrupt_event()};
  DWORD r = ::WaitForMultipleObjects(2, events, FALSE, static_cast<DWORD>(wait.count()));
  if (r == WAIT_OBJECT_0 + 1) {
    ::ResetEvent(interrupt_event());
    throw ServerInterrupted();
  }
  if (r == WAIT_TIMEOUT) return false;
  if (r != WAIT_OBJECT_0) throw_os_error(static_cast<int>(::GetLastError()));
  WSANETWORKEVENTS happened{};
  if (::WSAEnumNetworkEvents(static_cast<SOCKET>(fd_), events[0], &happened) != 0) {
    throw_os_error(::WSAGetLastError());
  }
  if ((happened.lNetworkEvents & FD_ACCEPT) == 0) return false;
  if (happened.iErrorCode[FD_ACCEPT_BIT] != 0) throw_os_error(happened.iErrorCode[FD_ACCEPT_BIT]);
  return true;
}

int StableServer::accept_one(int& err) {
  SOCKET conn = accept_socket(static_cast<SOCKET>(fd_));
  err = conn == INVALID_SOCKET ? ::WSAGetLastError() : 0;
  return conn == INVALID_SOCKET ? -1 : static_cast<int>(conn);
}

void StableServer::handle_request() {
  int err = 0;
  int conn = accept_one(err);
  if (conn < 0 && err == WSAEWOULDBLOCK) {
    WSAPOLLFD p{static_cast<SOCKET>(fd_), POLLRDNORM, 0};
    if (::WSAPoll(&p, 1, 1000) <= 0) return;  // nothing acceptable within a second
    conn = accept_one(err);
  }
  // Connections already queued are taken in the same step, as on POSIX.
  int taken = 0;
  while (conn >= 0) {
    threads_->dispatch(conn);
    if (++taken >= kAcceptBatch) break;
    conn = accept_one(err);
  }
  if (taken > 0) backoff_.on_accepted();
  if (conn < 0 && AcceptBackoff::is_shortage(err)) {
    AcceptBackoff::Step step = backoff_.on_shortage(err);
    if (step.log_line) log(*step.log_line);
    pause(step.pause);
  }
  // Any other failed accept ends the step quietly.
}

void StableServer::pause(std::chrono::milliseconds wait) {
  // Waits on the interrupt event alone, so Ctrl+C still ends the loop during the pause.
  if (::WaitForSingleObject(interrupt_event(), static_cast<DWORD>(wait.count())) == WAIT_OBJECT_0) {
    ::ResetEvent(interrupt_event());
    throw ServerInterrupted();
  }
}

void StableServer::count_error(const std::string& line, const std::string& trace) {
  ++consecutive_errors_;
  log(line);
  if (!trace.empty()) log("     " + trace);
}

void StableServer::serve_forever_safe() {
  log("  🔄 HTTP server loop started");
  while (!shutdown_.load()) {
    try {
      if (wait_readable(std::chrono::milliseconds(500))) {
        handle_request();
        consecutive_errors_ = 0;
      }
      continue;
    } catch (const ServerInterrupted&) {
      throw;
    } catch (const OsError& e) {
      if (shutdown_.load()) break;
      count_error("  ⚠️ Server socket error (" + std::to_string(consecutive_errors_ + 1) +
                      "): " + e.what(),
                  "");
    } catch (...) {
      if (shutdown_.load()) break;
      auto err = std::current_exception();
      count_error(
          "  ❌ Server error (" + std::to_string(consecutive_errors_ + 1) + "): " + error_text(err),
          trace_text(err));
    }
    if (consecutive_errors_ >= _MAX_CONSECUTIVE_ERRORS) {
      log("  ❌ Too many consecutive errors — server stopping");
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  log("  ℹ️ HTTP server loop ended");
}

}  // namespace vantorix
