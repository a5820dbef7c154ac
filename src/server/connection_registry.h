#pragma once
#include <cstddef>
#include <mutex>

#include "server/connection_limits.h"

namespace vantorix {

struct ConnectionSlot;

// The server's open connections and which of them wait for a request. When the cap is reached a
// new connection takes the place of the one that has waited longest without completing a
// request: its socket is shut down, so the blocked read on its thread returns and the thread
// ends. Idle or trickling clients therefore can never lock out the exam page.
class ConnectionRegistry {
 public:
  explicit ConnectionRegistry(ConnectionLimits limits) : limits_(limits) {}
  ConnectionRegistry(const ConnectionRegistry&) = delete;
  ConnectionRegistry& operator=(const ConnectionRegistry&) = delete;

  struct Admission {
    ConnectionSlot* slot = nullptr;  // null: refused, the caller closes the socket
    bool episode_started = false;    // the cap is enforced for the first time since there was room
  };
  // Registers a new connection as waiting for its request.
  Admission admit(int fd);
  // Unregisters the connection; called before its socket is closed.
  void release(ConnectionSlot* slot);

  void awaits_request(ConnectionSlot* slot);
  // False when the connection has been dropped already; it stays dropped.
  bool serves_request(ConnectionSlot* slot);

  const ConnectionLimits& limits() const { return limits_; }
  // Connections counted against the cap (those dropped and still closing are not).
  std::size_t active() const;

 private:
  void unlink(ConnectionSlot* slot);
  void append(ConnectionSlot* slot);

  const ConnectionLimits limits_;
  mutable std::mutex lock_;
  std::size_t active_ = 0;            // guarded by lock_
  std::size_t held_ = 0;              // guarded by lock_; active ones and dropped ones
  ConnectionSlot* oldest_ = nullptr;  // guarded by lock_; the waiting list, oldest first
  ConnectionSlot* newest_ = nullptr;  // guarded by lock_
  bool full_ = false;                 // guarded by lock_; an episode at the cap is running
};

// Binds the current thread to the connection it serves, for connection_activity.h; null unbinds.
void bind_connection_thread(ConnectionRegistry* registry, ConnectionSlot* slot);

}  // namespace vantorix
