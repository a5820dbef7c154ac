#pragma once
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "server/connection_registry.h"
#include "server/socket_api.h"

namespace vantorix {

// Serves every accepted connection on a thread of its own, up to the connection cap (beyond it
// a new connection replaces the one waiting longest for its request). A thread that has finished
// its connection waits briefly for the next one instead of exiting, so a busy server does not
// pay for creating a thread per connection; when no thread is waiting, a new detached thread
// starts at once. The same pool runs on every system.
class ConnectionThreads : public std::enable_shared_from_this<ConnectionThreads> {
 public:
  using Handler = std::function<void(SocketHandle fd)>;

  static std::shared_ptr<ConnectionThreads> create(Handler handler, ConnectionLimits limits);

  // Hands the connection to a waiting thread or a new one; never blocks. The socket is shut
  // down and closed after the handler returns (or at once when it cannot be served).
  void dispatch(SocketHandle fd);

  const ConnectionRegistry& registry() const { return registry_; }

 private:
  ConnectionThreads(Handler handler, ConnectionLimits limits)
      : handler_(std::move(handler)), registry_(limits) {}
  static void* thread_main(void* arg);
  void serve(ConnectionSlot* slot, SocketHandle fd);
  // Waits for the next connection; false when none came in time or enough threads wait already.
  bool next_connection(ConnectionSlot*& slot, SocketHandle& fd);

  struct Pending {
    ConnectionSlot* slot;
    SocketHandle fd;
  };

  Handler handler_;
  ConnectionRegistry registry_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::vector<Pending> handoff_;  // guarded by lock_
  int waiting_ = 0;               // guarded by lock_
};

}  // namespace vantorix
