#pragma once
#include <systemd/sd-bus.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

namespace vantorix {

// A D-Bus call that failed, timed out or could not be made; the text names the method.
class DbusError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A call that got no reply in time: the callee may still act on it later.
class DbusTimeout : public DbusError {
 public:
  using DbusError::DbusError;
};

// One reference to a message (a call's reply).
class DbusMessage {
 public:
  explicit DbusMessage(sd_bus_message* m = nullptr) : m_(m) {}
  DbusMessage(DbusMessage&& other) noexcept : m_(std::exchange(other.m_, nullptr)) {}
  DbusMessage& operator=(DbusMessage&& other) noexcept;
  DbusMessage(const DbusMessage&) = delete;
  DbusMessage& operator=(const DbusMessage&) = delete;
  ~DbusMessage();
  sd_bus_message* get() const { return m_; }

 private:
  sd_bus_message* m_;
};

// The method a call addresses.
struct DbusMethod {
  const char* destination;
  const char* path;
  const char* interface;
  const char* member;
};

// A private connection to the user's session bus (DBUS_SESSION_BUS_ADDRESS, else the runtime
// folder's `bus`). Each object is used by one thread at a time; every wait on it is bounded.
class DbusBus {
 public:
  // Throws DbusError when there is no session bus to connect to.
  static DbusBus open_session(std::chrono::milliseconds timeout);
  DbusBus(DbusBus&& other) noexcept : bus_(std::exchange(other.bus_, nullptr)) {}
  DbusBus(const DbusBus&) = delete;
  DbusBus& operator=(const DbusBus&) = delete;
  DbusBus& operator=(DbusBus&&) = delete;
  ~DbusBus();

  sd_bus* get() const { return bus_; }
  // This connection's unique name (":1.42"), which callers address to reach it.
  std::string unique_name() const;

  // Calls `method` with the arguments `types` describes (sd_bus_message_append's form) and waits
  // at most `timeout` for the reply. Throws DbusError on an error reply or a lost bus, and
  // DbusTimeout when no reply came in time.
  template <class... Args>
  DbusMessage call(const DbusMethod& method, std::chrono::milliseconds timeout, const char* types,
                   Args... args) {
    return call_with(method, timeout, [&](sd_bus_message* m) {
      return types == nullptr ? 0 : sd_bus_message_append(m, types, args...);
    });
  }

  // Sends a call that wants no reply and hands it to the bus before returning. A callee handles
  // one sender's calls in the order they were sent. Throws DbusError when it cannot be sent.
  template <class... Args>
  void send(const DbusMethod& method, const char* types, Args... args) {
    send_with(method, [&](sd_bus_message* m) {
      return types == nullptr ? 0 : sd_bus_message_append(m, types, args...);
    });
  }

  // Handles incoming messages until `done` answers true or `deadline` passes; false when the
  // deadline passed first. Throws DbusError when the connection is lost.
  bool process_until(std::chrono::steady_clock::time_point deadline,
                     const std::function<bool()>& done);

 private:
  explicit DbusBus(sd_bus* bus) : bus_(bus) {}
  DbusMessage call_with(const DbusMethod& method, std::chrono::milliseconds timeout,
                        const std::function<int(sd_bus_message*)>& append);
  void send_with(const DbusMethod& method, const std::function<int(sd_bus_message*)>& append);

  sd_bus* bus_;
};

// "<what>: <text of the negative errno `r`>", for DbusError texts.
std::string dbus_failure(const std::string& what, int r);

}  // namespace vantorix
