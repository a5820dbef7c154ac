// The connection cap: a full server drops the connection that has waited longest for a request,
// never one whose endpoint runs, and logs once per episode.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "server/connection_activity.h"
#include "server/connection_limits.h"
#include "server/connection_registry.h"
#include "server/connection_threads.h"
#include "support/captured_log.h"
#include "support/child_process.h"

namespace vantorix {
namespace {

using namespace std::chrono_literals;

constexpr const char* kEpisodeLine =
    "  ⚠️ Connection limit reached (3): new connections replace those waiting longest for a "
    "request";

// The client end of a connection whose server end was dispatched.
class Client {
 public:
  explicit Client(ConnectionThreads& threads) {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) throw std::runtime_error("");
    fd_ = sv[0];
    threads.dispatch(sv[1]);
  }
  ~Client() { ::close(fd_); }
  // Sends one command byte and waits for the server's acknowledgement.
  bool command(char c) {
    if (::send(fd_, &c, 1, MSG_NOSIGNAL) != 1) return false;
    return recv_byte() == c;
  }
  // True when the server closed its end (waits up to 10 s: an upper bound, not a measure).
  bool dropped() { return recv_byte() == 0; }

 private:
  int recv_byte() {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 10000) != 1) return -1;
    char c = 0;
    ssize_t n = ::recv(fd_, &c, 1, 0);
    return n == 1 ? c : (n == 0 ? 0 : -1);
  }
  int fd_ = -1;
};

// 'S': the request is complete and its endpoint runs until the test lets it go; 'A': a new
// request begins (as after a preflight); 'T': a byte of a request that never completes.
std::shared_ptr<ConnectionThreads> command_server(std::shared_ptr<std::atomic<bool>> release) {
  return ConnectionThreads::create(
      [release](int fd) {
        char c;
        while (::recv(fd, &c, 1, 0) == 1) {
          if (c == 'S' && !connection_serves_request()) return;
          if (c == 'A') connection_awaits_request();
          ::send(fd, &c, 1, MSG_NOSIGNAL);
          if (c == 'S') {
            while (!*release) std::this_thread::sleep_for(5ms);
            return;
          }
        }
      },
      {3, 6});
}

int episodes(const std::vector<std::string>& lines) {
  int n = 0;
  for (const auto& l : lines) n += l == kEpisodeLine;
  return n;
}

TEST(ConnectionCap, ReplacesTheLongestWaitingNeverAServedOne) {
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto threads = command_server(release);
  std::vector<std::string> lines = testing_support::logged_messages([&] {
    Client served(*threads);
    ASSERT_TRUE(served.command('S'));  // oldest, but its endpoint runs
    Client trickling(*threads);
    Client fresh(*threads);
    ASSERT_TRUE(trickling.command('T'));  // bytes without a whole request keep its age
    ASSERT_TRUE(fresh.command('A'));

    Client fourth(*threads);  // full: the trickling one goes
    EXPECT_TRUE(trickling.dropped());
    ASSERT_TRUE(fresh.command('A'));  // a new request: fresh is now newer than fourth
    Client fifth(*threads);
    EXPECT_TRUE(fourth.dropped());
    EXPECT_TRUE(fresh.command('T'));
    EXPECT_TRUE(fifth.command('S'));
    EXPECT_TRUE(fresh.command('S'));

    Client refused(*threads);  // every connection is served: the new one is closed at once
    EXPECT_TRUE(refused.dropped());
    EXPECT_EQ(threads->registry().active(), 3u);  // served, fresh and fifth, none dropped
    *release = true;
  });
  EXPECT_EQ(episodes(lines), 1);
}

TEST(ConnectionCap, ANewEpisodeIsLoggedOnlyAfterRoomCameBack) {
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto threads = command_server(release);
  std::vector<std::string> lines = testing_support::logged_messages([&] {
    {
      Client a(*threads), b(*threads), c(*threads), d(*threads);
      EXPECT_TRUE(a.dropped());
      Client e(*threads);
      EXPECT_TRUE(b.dropped());
    }
    // All closed: room again, so the next time the cap is met is a new episode.
    ASSERT_TRUE(testing_support::wait_until([&] { return threads->registry().active() == 0; }));
    Client a(*threads), b(*threads), c(*threads), d(*threads);
    EXPECT_TRUE(a.dropped());
  });
  EXPECT_EQ(episodes(lines), 2);
}

// A request that completes after its connection was chosen to make room is told so, and the
// connection does not come back to life: its endpoint must not run.
TEST(ConnectionCap, ARequestCompletingAfterItsDropIsRefused) {
  int fds[2][2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds[0]), 0);
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds[1]), 0);
  ConnectionRegistry registry({1, 4});
  ConnectionSlot* first = registry.admit(fds[0][0]).slot;
  ASSERT_NE(first, nullptr);
  ConnectionSlot* second = registry.admit(fds[1][0]).slot;  // takes the first one's place
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(registry.serves_request(first));
  registry.awaits_request(first);
  EXPECT_FALSE(registry.serves_request(first)) << "a dropped connection stays dropped";
  EXPECT_TRUE(registry.serves_request(second));
  EXPECT_EQ(registry.active(), 1u);
  registry.release(first);
  registry.release(second);
  EXPECT_EQ(registry.active(), 0u);
  for (auto& pair : fds) {
    ::close(pair[0]);
    ::close(pair[1]);
  }
}

TEST(ConnectionLimits, KeepAReserveAndRoomForThePage) {
  for (std::size_t limit : {128u, 256u, 1024u, 4096u, 20000u, 524288u, 1048576u}) {
    ConnectionLimits l = connection_limits_for(limit);
    EXPECT_LE(l.cap, l.hard) << limit;
    EXPECT_LE(l.hard + 48, limit) << limit;  // descriptors connections can never take
    EXPECT_LE(l.hard, 8192u) << limit;       // one thread each: keep it sane
    EXPECT_GE(l.cap, std::min<std::size_t>(limit / 2, 2000)) << limit;
  }
}

}  // namespace
}  // namespace vantorix
