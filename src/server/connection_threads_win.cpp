// Connection threads on Windows: the same hand-off and connection cap as on POSIX, threads made
// with a reserved stack of bounded size.
#include <winsock2.h>
// after winsock2.h
#include <process.h>
#include <windows.h>

#include <chrono>
#include <string>

#include "core/logger.h"
#include "server/connection_threads.h"

namespace vantorix {
namespace {

constexpr unsigned kConnectionStack = 512 * 1024;
// Enough spare threads for a burst of concurrent clients, so that none has to be created anew.
constexpr int kMaxWaiting = 64;
constexpr std::chrono::seconds kWaitForNext{2};

struct Start {
  std::shared_ptr<ConnectionThreads> owner;
  ConnectionSlot* slot;
  int fd;
};

void close_connection(int fd) {
  ::shutdown(static_cast<SOCKET>(fd), SD_SEND);
  ::closesocket(static_cast<SOCKET>(fd));
}

}  // namespace

std::shared_ptr<ConnectionThreads> ConnectionThreads::create(Handler handler,
                                                             ConnectionLimits limits) {
  return std::shared_ptr<ConnectionThreads>(new ConnectionThreads(std::move(handler), limits));
}

void ConnectionThreads::dispatch(int fd) {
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
  struct Trampoline {
    static unsigned __stdcall run(void* arg) {
      ConnectionThreads::thread_main(arg);
      return 0;
    }
  };
  uintptr_t handle = ::_beginthreadex(nullptr, kConnectionStack, &Trampoline::run, start,
                                      STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle == 0) {
    delete start;
    registry_.release(a.slot);
    close_connection(fd);
    return;
  }
  ::CloseHandle(reinterpret_cast<HANDLE>(handle));  // detached
}

void* ConnectionThreads::thread_main(void* arg) {
  std::unique_ptr<Start> start(static_cast<Start*>(arg));
  std::shared_ptr<ConnectionThreads> self = std::move(start->owner);
  ConnectionSlot* slot = start->slot;
  int fd = start->fd;
  do {
    self->serve(slot, fd);
  } while (self->next_connection(slot, fd));
  return nullptr;
}

void ConnectionThreads::serve(ConnectionSlot* slot, int fd) {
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

bool ConnectionThreads::next_connection(ConnectionSlot*& slot, int& fd) {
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
