#include "platforms/linux/dbus_bus.h"

#include <cerrno>
#include <cstring>

namespace vantorix {
namespace {

std::uint64_t micros(std::chrono::milliseconds ms) {
  return static_cast<std::uint64_t>(ms.count()) * 1000u;
}

std::string method_name(const DbusMethod& m) { return std::string(m.interface) + "." + m.member; }

}  // namespace

std::string dbus_failure(const std::string& what, int r) {
  return what + ": " + std::strerror(r < 0 ? -r : r);
}

DbusMessage& DbusMessage::operator=(DbusMessage&& other) noexcept {
  if (this != &other) {
    sd_bus_message_unref(m_);
    m_ = std::exchange(other.m_, nullptr);
  }
  return *this;
}

DbusMessage::~DbusMessage() { sd_bus_message_unref(m_); }

DbusBus DbusBus::open_session(std::chrono::milliseconds timeout) {
  sd_bus* bus = nullptr;
  // sd_bus_open_user also finds the bus in XDG_RUNTIME_DIR when the address variable is unset.
  int r = sd_bus_open_user(&bus);
  if (r < 0) throw DbusError(dbus_failure("no session D-Bus", r));
  DbusBus owned(bus);
  sd_bus_set_method_call_timeout(bus, micros(timeout));
  return owned;
}

DbusBus::~DbusBus() { sd_bus_flush_close_unref(bus_); }

std::string DbusBus::unique_name() const {
  const char* name = nullptr;
  int r = sd_bus_get_unique_name(bus_, &name);
  if (r < 0 || name == nullptr) throw DbusError(dbus_failure("no unique bus name", r));
  return name;
}

DbusMessage DbusBus::call_with(const DbusMethod& method, std::chrono::milliseconds timeout,
                               const std::function<int(sd_bus_message*)>& append) {
  sd_bus_message* raw = nullptr;
  int r = sd_bus_message_new_method_call(bus_, &raw, method.destination, method.path,
                                         method.interface, method.member);
  DbusMessage call(raw);
  if (r >= 0) r = append(call.get());
  if (r < 0) throw DbusError(dbus_failure(method_name(method), r));
  // Zeroed, as SD_BUS_ERROR_NULL makes it; that macro is a C compound literal.
  sd_bus_error error{};
  sd_bus_message* reply = nullptr;
  r = sd_bus_call(bus_, call.get(), micros(timeout), &error, &reply);
  DbusMessage owned(reply);
  if (r < 0) {
    std::string text = method_name(method) + ": ";
    text += error.message != nullptr ? error.message
            : error.name != nullptr  ? error.name
                                     : std::strerror(-r);
    sd_bus_error_free(&error);
    if (r == -ETIMEDOUT) throw DbusTimeout(text);
    throw DbusError(text);
  }
  sd_bus_error_free(&error);
  return owned;
}

void DbusBus::send_with(const DbusMethod& method,
                        const std::function<int(sd_bus_message*)>& append) {
  sd_bus_message* raw = nullptr;
  int r = sd_bus_message_new_method_call(bus_, &raw, method.destination, method.path,
                                         method.interface, method.member);
  DbusMessage call(raw);
  if (r >= 0) r = append(call.get());
  if (r >= 0) r = sd_bus_message_set_expect_reply(call.get(), 0);
  if (r >= 0) r = sd_bus_send(bus_, call.get(), nullptr);
  if (r >= 0) r = sd_bus_flush(bus_);
  if (r < 0) throw DbusError(dbus_failure(method_name(method), r));
}

bool DbusBus::process_until(std::chrono::steady_clock::time_point deadline,
                            const std::function<bool()>& done) {
  while (!done()) {
    int r = sd_bus_process(bus_, nullptr);
    if (r < 0) throw DbusError(dbus_failure("D-Bus connection lost", r));
    if (r > 0) continue;  // more may be queued
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now);
    r = sd_bus_wait(bus_, static_cast<std::uint64_t>(left.count()));
    if (r < 0) throw DbusError(dbus_failure("D-Bus connection lost", r));
  }
  return true;
}

}  // namespace vantorix
