#include "server/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "core/error_text.h"
#include "core/fd_limit.h"
#include "core/logger.h"
#include "server/connection_limits.h"
#include "server/connection_threads.h"

namespace vantorix {
namespace {

int g_interrupt_pipe[2] = {-1, -1};

void on_interrupt(int) {
  int saved = errno;
  if (g_interrupt_pipe[1] >= 0) {
    char b = 1;
    [[maybe_unused]] auto n = ::write(g_interrupt_pipe[1], &b, 1);
  }
  errno = saved;
}

constexpr int kAcceptBatch = 64;

[[noreturn]] void throw_os_error(int err) { throw OsError(err); }

}  // namespace

std::string os_error_text(int err) {
  return "[Errno " + std::to_string(err) + "] " + std::strerror(err);
}

StableServer::StableServer(const std::string& host, int port, ConnectionHandler handler)
    : threads_(
          ConnectionThreads::create(std::move(handler), connection_limits_for(open_file_limit()))) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) throw_os_error(errno);
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
    ::close(fd);
    throw_os_error(EINVAL);
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(fd, SOMAXCONN) != 0) {
    int err = errno;
    ::close(fd);
    throw_os_error(err);
  }
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  fd_ = fd;
}

StableServer::~StableServer() {
  if (fd_ >= 0) ::close(fd_);
}

void StableServer::install_interrupt_handler() {
  if (g_interrupt_pipe[0] < 0) {
    if (::pipe2(g_interrupt_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  }
  struct sigaction sa {};
  sa.sa_handler = on_interrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  ::sigaction(SIGINT, &sa, nullptr);
}

void StableServer::restore_default_interrupt() {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGINT, &sa, nullptr);
}

bool StableServer::wait_readable(std::chrono::milliseconds wait) {
  pollfd fds[2] = {{fd_, POLLIN, 0}, {g_interrupt_pipe[0], POLLIN, 0}};
  int nfds = g_interrupt_pipe[0] >= 0 ? 2 : 1;
  int r = ::poll(fds, static_cast<nfds_t>(nfds), static_cast<int>(wait.count()));
  if (r < 0) {
    if (errno == EINTR) return false;
    throw_os_error(errno);
  }
  if (nfds == 2 && (fds[1].revents & POLLIN)) {
    char drain[16];
    while (::read(g_interrupt_pipe[0], drain, sizeof drain) > 0) {
    }
    throw ServerInterrupted();
  }
  if (fds[0].revents & (POLLERR | POLLNVAL)) throw_os_error(EBADF);
  return (fds[0].revents & POLLIN) != 0;
}

int StableServer::accept_one(int& err) {
  int conn = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  err = conn < 0 ? errno : 0;
  return conn;
}

void StableServer::handle_request() {
  int err = 0;
  int conn = accept_one(err);
  if (conn < 0 && (err == EAGAIN || err == EWOULDBLOCK)) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0) return;  // nothing acceptable within a second
    conn = accept_one(err);
  }
  // Connections that are already queued are taken in the same step, so a burst of clients
  // costs one wake-up of the loop rather than one per connection.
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
  // Waits on the interrupt pipe alone, so Ctrl+C still ends the loop during the pause.
  pollfd p{g_interrupt_pipe[0], POLLIN, 0};
  int r = ::poll(&p, g_interrupt_pipe[0] >= 0 ? 1 : 0, static_cast<int>(wait.count()));
  if (r > 0 && (p.revents & POLLIN)) {
    char drain[16];
    while (::read(g_interrupt_pipe[0], drain, sizeof drain) > 0) {
    }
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
