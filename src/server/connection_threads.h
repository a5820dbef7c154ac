#pragma once
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vantorix {

// Serves every accepted connection on a thread of its own, with no limit on how many run at
// once. A thread that has finished its connection waits briefly for the next one instead of
// exiting, so a busy server does not pay for creating a thread per connection; when no thread
// is waiting, a new detached thread starts at once.
class ConnectionThreads : public std::enable_shared_from_this<ConnectionThreads> {
 public:
  using Handler = std::function<void(int fd)>;

  static std::shared_ptr<ConnectionThreads> create(Handler handler);

  // Hands the connection to a waiting thread or a new one; never blocks. The socket is shut
  // down and closed after the handler returns (or at once when no thread can be started).
  void dispatch(int fd);

 private:
  explicit ConnectionThreads(Handler handler) : handler_(std::move(handler)) {}
  static void* thread_main(void* arg);
  void serve(int fd);
  // Waits for the next connection; -1 when none came in time or enough threads wait already.
  int next_connection();

  Handler handler_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::vector<int> handoff_;  // guarded by lock_
  int waiting_ = 0;           // guarded by lock_
};

}  // namespace vantorix
