#pragma once
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "server/accept_backoff.h"
#include "server/socket_api.h"

namespace vantorix {

class ConnectionThreads;

// Thrown out of serve_forever_safe when Ctrl+C arrives while the loop runs.
class ServerInterrupted : public std::exception {
 public:
  const char* what() const noexcept override { return "interrupted"; }
};

// The loopback HTTP server: a guarded accept loop on the calling thread, one detached thread per
// connection. The same loop runs on every system; socket_api.h and socket_listener.h hold the
// calls that differ.
class StableServer {
 public:
  // Serves one accepted connection on its own thread; the server closes the socket afterwards.
  using ConnectionHandler = std::function<void(SocketHandle fd)>;

  // Binds and listens; throws OsError when that fails.
  StableServer(const std::string& host, int port, ConnectionHandler handler);
  virtual ~StableServer();
  StableServer(const StableServer&) = delete;
  StableServer& operator=(const StableServer&) = delete;

  void serve_forever_safe();
  // Asks the loop to end; returns at once, from any thread.
  void shutdown_safe() { shutdown_.store(true); }

  int port() const { return port_; }
  int consecutive_errors() const { return consecutive_errors_; }

  // Ctrl+C is caught only while the loop runs: start-up installs and restores the handler.
  static void install_interrupt_handler();
  static void restore_default_interrupt();

 protected:
  // Waits until a connection is pending (true) or the wait ends (false); throws on errors.
  virtual bool wait_readable(std::chrono::milliseconds wait);
  // Accepts the pending connections and starts their threads; pauses when out of descriptors.
  virtual void handle_request();

 private:
  void pause(std::chrono::milliseconds wait);

  void count_error(const std::string& line, const std::string& trace);

  std::atomic<bool> shutdown_{false};
  int consecutive_errors_ = 0;
  static constexpr int _MAX_CONSECUTIVE_ERRORS = 10;
  SocketHandle fd_ = kNoSocket;
  int port_ = 0;
  std::shared_ptr<ConnectionThreads> threads_;
  AcceptBackoff backoff_;
};

}  // namespace vantorix
