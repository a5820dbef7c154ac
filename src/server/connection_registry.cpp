#include "server/connection_registry.h"

#include "server/connection_activity.h"
#include "server/socket_drop.h"

namespace vantorix {

struct ConnectionSlot {
  int fd = -1;
  bool waiting = false;
  bool dropped = false;
  ConnectionSlot* prev = nullptr;  // towards the oldest waiting
  ConnectionSlot* next = nullptr;
};

namespace {

thread_local ConnectionRegistry* t_registry = nullptr;
thread_local ConnectionSlot* t_slot = nullptr;

}  // namespace

void ConnectionRegistry::unlink(ConnectionSlot* slot) {
  if (!slot->waiting) return;
  (slot->prev ? slot->prev->next : oldest_) = slot->next;
  (slot->next ? slot->next->prev : newest_) = slot->prev;
  slot->prev = slot->next = nullptr;
  slot->waiting = false;
}

void ConnectionRegistry::append(ConnectionSlot* slot) {
  slot->prev = newest_;
  slot->next = nullptr;
  (newest_ ? newest_->next : oldest_) = slot;
  newest_ = slot;
  slot->waiting = true;
}

ConnectionRegistry::Admission ConnectionRegistry::admit(int fd) {
  std::lock_guard<std::mutex> g(lock_);
  Admission a;
  bool room = held_ < limits_.hard;
  bool at_cap = !room || active_ >= limits_.cap;
  if (room && at_cap) {
    ConnectionSlot* victim = oldest_;
    if (victim == nullptr) {
      room = false;  // every connection is being served; none may be dropped
    } else {
      unlink(victim);
      victim->dropped = true;
      --active_;
      drop_socket(victim->fd);
    }
  }
  if (at_cap && !full_) {
    a.episode_started = true;
    full_ = true;
  }
  if (!room) return a;
  a.slot = new ConnectionSlot{fd};
  append(a.slot);
  ++active_;
  ++held_;
  return a;
}

void ConnectionRegistry::release(ConnectionSlot* slot) {
  std::lock_guard<std::mutex> g(lock_);
  unlink(slot);
  if (!slot->dropped) --active_;
  --held_;
  // Some room must come back before the episode ends, so a server hovering at the cap does not
  // log a line for every connection.
  if (full_ && active_ < limits_.cap - limits_.cap / 8) full_ = false;
  delete slot;
}

void ConnectionRegistry::awaits_request(ConnectionSlot* slot) {
  std::lock_guard<std::mutex> g(lock_);
  if (slot->dropped) return;
  unlink(slot);
  append(slot);
}

bool ConnectionRegistry::serves_request(ConnectionSlot* slot) {
  std::lock_guard<std::mutex> g(lock_);
  if (slot->dropped) return false;
  unlink(slot);
  return true;
}

std::size_t ConnectionRegistry::active() const {
  std::lock_guard<std::mutex> g(lock_);
  return active_;
}

void bind_connection_thread(ConnectionRegistry* registry, ConnectionSlot* slot) {
  t_registry = registry;
  t_slot = slot;
}

void connection_awaits_request() {
  if (t_registry != nullptr) t_registry->awaits_request(t_slot);
}

bool connection_serves_request() {
  return t_registry == nullptr || t_registry->serves_request(t_slot);
}

}  // namespace vantorix
