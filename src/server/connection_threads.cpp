#include "server/connection_threads.h"

#include <chrono>
#include <string>

#include "core/logger.h"
#include "server/connection_threads_start.h"
#include "server/socket_api.h"

namespace vantorix {
namespace {

// Enough spare threads for a burst of concurrent clients, so that none has to be created anew.
constexpr int kMaxWaiting = 64;
constexpr std::chrono::seconds kWaitForNext{2};

struct Start {
  std::shared_ptr<ConnectionThreads> owner;
  ConnectionSlot* slot;
  SocketHandle fd;
};

void close_connection(SocketHandle fd) {
  shutdown_socket(fd, SocketSide::send);
  close_socket(fd);
}

}  // namespace

std::shared_ptr<ConnectionThreads> ConnectionThreads::create(Handler handler,
                                                             ConnectionLimits limits) {
  return std::shared_ptr<ConnectionThreads>(new ConnectionThreads(std::move(handler), limits));
}

void ConnectionThreads::dispatch(SocketHandle fd) {
  ConnectionRegistry::Admission a = registry_.admit(fd);
  if (a.episode_started) {
    log("  ⚠️ Connection limit reached (" + std::to_string(registry_.limits().cap) +
        "): new connections replace those waiting longest for a request");
  }
  if (a.slot == nullptr) {
    close_connection(fd);
    return;
  }
  bool handed = false;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (waiting_ > static_cast<int>(handoff_.size())) {
      handoff_.push_back({a.slot, fd});
      handed = true;
    }
  }
  if (handed) {
    // Woken outside the lock, so the thread does not at once block on it again.
    wake_.notify_one();
    return;
  }
  auto* start = new Start{shared_from_this(), a.slot, fd};
  if (!start_connection_thread(&ConnectionThreads::thread_main, start)) {
    delete start;
    registry_.release(a.slot);
    close_connection(fd);
  }
}

void* ConnectionThreads::thread_main(void* arg) {
  std::unique_ptr<Start> start(static_cast<Start*>(arg));
  std::shared_ptr<ConnectionThreads> self = std::move(start->owner);
  ConnectionSlot* slot = start->slot;
  SocketHandle fd = start->fd;
  do {
    self->serve(slot, fd);
  } while (self->next_connection(slot, fd));
  return nullptr;
}

void ConnectionThreads::serve(ConnectionSlot* slot, SocketHandle fd) {
  bind_connection_thread(&registry_, slot);
  try {
    handler_(fd);
  } catch (...) {
    // An error that escapes the handler ends this connection only.
  }
  bind_connection_thread(nullptr, nullptr);
  // Unregistered while the socket is still open, so it is never shut down once its handle is
  // reused.
  registry_.release(slot);
  close_connection(fd);
}

bool ConnectionThreads::next_connection(ConnectionSlot*& slot, SocketHandle& fd) {
  std::unique_lock<std::mutex> lk(lock_);
  if (waiting_ >= kMaxWaiting) return false;
  ++waiting_;
  bool got = wake_.wait_for(lk, kWaitForNext, [this] { return !handoff_.empty(); });
  --waiting_;
  if (!got) return false;
  slot = handoff_.back().slot;
  fd = handoff_.back().fd;
  handoff_.pop_back();
  return true;
}

}  // namespace vantorix
