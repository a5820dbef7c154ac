#include "server/connection_threads.h"

#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace vantorix {
namespace {

constexpr std::size_t kConnectionStack = 512 * 1024;
constexpr int kMaxWaiting = 16;
constexpr std::chrono::seconds kWaitForNext{2};

struct Start {
  std::shared_ptr<ConnectionThreads> owner;
  int fd;
};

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
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attr, kConnectionStack);
  pthread_t tid;
  int rc = pthread_create(&tid, &attr, &ConnectionThreads::thread_main, start);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete start;
    ::close(fd);
  }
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
  ::shutdown(fd, SHUT_WR);
  ::close(fd);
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
