// Connection threads on Windows: the same hand-off as on POSIX, threads made with a reserved
// stack of bounded size.
#include <winsock2.h>
// after winsock2.h
#include <process.h>
#include <windows.h>

#include <chrono>

#include "server/connection_threads.h"

namespace vantorix {
namespace {

constexpr unsigned kConnectionStack = 512 * 1024;
constexpr int kMaxWaiting = 16;
constexpr std::chrono::seconds kWaitForNext{2};

struct Start {
  std::shared_ptr<ConnectionThreads> owner;
  int fd;
};

void close_connection(int fd) {
  ::shutdown(static_cast<SOCKET>(fd), SD_SEND);
  ::closesocket(static_cast<SOCKET>(fd));
}

}  // namespace

std::shared_ptr<ConnectionThreads> ConnectionThreads::create(Handler handler) {
  return std::shared_ptr<ConnectionThreads>(new ConnectionThreads(std::move(handler)));
}

void ConnectionThreads::dispatch(int fd) {
  {
    std::lock_guard<std::mutex> g(lock_);
    if (waiting_ > static_cast<int>(handoff_.size())) {
      handoff_.push_back(fd);
      wake_.notify_one();
      return;
    }
  }
  auto* start = new Start{shared_from_this(), fd};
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
    close_connection(fd);
    return;
  }
  ::CloseHandle(reinterpret_cast<HANDLE>(handle));  // detached
}

void* ConnectionThreads::thread_main(void* arg) {
  std::unique_ptr<Start> start(static_cast<Start*>(arg));
  std::shared_ptr<ConnectionThreads> self = std::move(start->owner);
  for (int fd = start->fd; fd >= 0; fd = self->next_connection()) self->serve(fd);
  return nullptr;
}

void ConnectionThreads::serve(int fd) {
  try {
    handler_(fd);
  } catch (...) {
    // An error that escapes the handler ends this connection only.
  }
  close_connection(fd);
}

int ConnectionThreads::next_connection() {
  std::unique_lock<std::mutex> lk(lock_);
  if (waiting_ >= kMaxWaiting) return -1;
  ++waiting_;
  bool got = wake_.wait_for(lk, kWaitForNext, [this] { return !handoff_.empty(); });
  --waiting_;
  if (!got) return -1;
  int fd = handoff_.back();
  handoff_.pop_back();
  return fd;
}

}  // namespace vantorix
