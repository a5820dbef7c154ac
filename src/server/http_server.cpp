#include "server/http_server.h"

#include <thread>

#include "core/error_text.h"
#include "core/fd_limit.h"
#include "core/logger.h"
#include "server/connection_limits.h"
#include "server/connection_threads.h"
#include "server/socket_listener.h"

namespace vantorix {
namespace {

constexpr int kAcceptBatch = 64;

[[noreturn]] void throw_os_error(int err) { throw OsError(err); }

}  // namespace

StableServer::StableServer(const std::string& host, int port, ConnectionHandler handler)
    : threads_(
          ConnectionThreads::create(std::move(handler), connection_limits_for(open_file_limit()))) {
  int err = 0;
  SocketHandle s = open_stream_socket(err);
  if (s == kNoSocket) throw_os_error(err);
  err = bind_listener(s, host, port);
  if (err == 0) err = start_listening(s);
  if (err != 0) {
    close_socket(s);
    throw_os_error(err);
  }
  port_ = local_port(s);
  fd_ = s;
}

StableServer::~StableServer() {
  if (fd_ != kNoSocket) close_socket(fd_);
}

void StableServer::install_interrupt_handler() { catch_interrupt(); }

void StableServer::restore_default_interrupt() { release_interrupt(); }

bool StableServer::wait_readable(std::chrono::milliseconds wait) {
  int err = 0;
  switch (wait_for_connection(fd_, wait, err)) {
    case ListenerEvent::connection:
      return true;
    case ListenerEvent::nothing:
      return false;
    case ListenerEvent::interrupted:
      throw ServerInterrupted();
    case ListenerEvent::failed:
      break;
  }
  throw_os_error(err);
}

void StableServer::handle_request() {
  int err = 0;
  SocketHandle conn = accept_connection(fd_, err);
  if (conn == kNoSocket && socket_would_block(err)) {
    if (!connection_within(fd_, std::chrono::seconds(1))) return;  // nothing acceptable
    conn = accept_connection(fd_, err);
  }
  // Connections that are already queued are taken in the same step, so a burst of clients
  // costs one wake-up of the loop rather than one per connection.
  int taken = 0;
  while (conn != kNoSocket) {
    threads_->dispatch(conn);
    if (++taken >= kAcceptBatch) break;
    conn = accept_connection(fd_, err);
  }
  if (taken > 0) backoff_.on_accepted();
  if (conn == kNoSocket && AcceptBackoff::is_shortage(err)) {
    AcceptBackoff::Step step = backoff_.on_shortage(err);
    if (step.log_line) log(*step.log_line);
    pause(step.pause);
  }
  // Any other failed accept ends the step quietly.
}

void StableServer::pause(std::chrono::milliseconds wait) {
  // Waits for Ctrl+C alone, so that it still ends the loop during the pause.
  if (interrupted_within(wait)) throw ServerInterrupted();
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
