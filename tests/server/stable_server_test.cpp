#include "server/http_server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "support/captured_log.h"
#include "support/raw_http.h"

namespace vantorix {
namespace {

using namespace std::chrono_literals;

// A server whose wait fails on command, to drive the loop's error counting.
class FaultyServer : public StableServer {
 public:
  FaultyServer() : StableServer("127.0.0.1", 0, [](int) {}) {}
  std::atomic<int> socket_errors{0};
  std::atomic<int> other_errors{0};
  std::atomic<int> handled{0};
  std::atomic<bool> shutdown_on_error{false};

 protected:
  bool wait_readable(std::chrono::milliseconds) override {
    if (shutdown_on_error) shutdown_safe();
    if (socket_errors > 0) {
      --socket_errors;
      throw OsError(104);
    }
    if (other_errors > 0) {
      --other_errors;
      throw std::logic_error("boom");
    }
    if (handled > 0) {
      --handled;
      return true;
    }
    std::this_thread::sleep_for(10ms);
    return false;
  }
  void handle_request() override {}
};

std::string run_captured(FaultyServer& s) {
  ::testing::internal::CaptureStdout();
  s.serve_forever_safe();
  return ::testing::internal::GetCapturedStdout();
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST(StableServer, TenConsecutiveErrorsStopTheLoopAndAHandledStepResetsTheCount) {
  FaultyServer s;
  s.socket_errors = 5;
  s.other_errors = 4;  // nine errors in all, quiet passes do not reset them...
  s.handled = 1;       // ...a handled connection does
  std::thread feeder([&] {
    while (s.handled > 0 || s.other_errors > 0) std::this_thread::sleep_for(5ms);
    s.socket_errors = 10;
  });
  std::string out = run_captured(s);
  feeder.join();
  EXPECT_EQ(count(out, "  ⚠️ Server socket error ("), 15);
  EXPECT_EQ(count(out, "  ❌ Server error ("), 4);
  EXPECT_NE(out.find("  ❌ Server error (9): boom"), std::string::npos);
  EXPECT_NE(out.find("     Traceback: std::logic_error: boom"), std::string::npos);
  EXPECT_NE(out.find("  ⚠️ Server socket error (10): [Errno 104] Connection reset by peer"),
            std::string::npos);
  EXPECT_NE(out.find("  ❌ Too many consecutive errors — server stopping"), std::string::npos);
  EXPECT_EQ(out.rfind("  ℹ️ HTTP server loop ended"),
            out.size() - std::string("  ℹ️ HTTP server loop ended\n").size());
}

TEST(StableServer, AnErrorAfterShutdownEndsTheLoopSilently) {
  FaultyServer s;
  s.socket_errors = 1;
  s.shutdown_on_error = true;
  std::string out = run_captured(s);
  EXPECT_EQ(out.find("Server socket error"), std::string::npos);
  EXPECT_NE(out.find("  ℹ️ HTTP server loop ended"), std::string::npos);
}

TEST(StableServer, ShutdownFromAnotherThreadEndsAnIdleLoop) {
  int port = 0;
  StableServer s("127.0.0.1", 0, [](int) {});
  port = s.port();
  ASSERT_GT(port, 0);
  std::thread stopper([&] {
    std::this_thread::sleep_for(200ms);
    s.shutdown_safe();
  });
  ::testing::internal::CaptureStdout();
  s.serve_forever_safe();
  std::string out = ::testing::internal::GetCapturedStdout();
  stopper.join();
  EXPECT_EQ(out.find("error"), std::string::npos);
  EXPECT_NE(out.find("  ℹ️ HTTP server loop ended"), std::string::npos);
}

TEST(StableServer, BindFailureCarriesTheSystemText) {
  StableServer first("127.0.0.1", 0, [](int) {});
  try {
    StableServer second("127.0.0.1", first.port(), [](int) {});
    FAIL() << "second bind succeeded";
  } catch (const OsError& e) {
    EXPECT_STREQ(e.what(), "[Errno 98] Address already in use");
  }
}

// Lowers this process's soft open-file limit so that no new descriptor can be made: every
// number below the lowest free one is in use. Restores the limit when it goes.
class NoFreeDescriptors {
 public:
  NoFreeDescriptors() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    int probe = ::dup(0);
    ::close(probe);
    rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(probe);
    ::setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~NoFreeDescriptors() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
};

double thread_cpu_seconds(std::thread& t) {
  clockid_t id;
  pthread_getcpuclockid(t.native_handle(), &id);
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

TEST(StableServer, OutOfDescriptorsPausesAcceptingAndLogsOncePerEpisode) {
  StableServer s("127.0.0.1", 0, [](int fd) { ::send(fd, "ok", 2, MSG_NOSIGNAL); });
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(s.port()));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  auto lines = testing_support::logged_messages([&] {
    std::thread loop([&] { s.serve_forever_safe(); });
    for (int episode = 0; episode < 2; ++episode) {
      int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      ASSERT_GE(client, 0);
      int connected = -1;
      double spent = 0;
      {
        // Nothing may report a failure in here: that could need a descriptor itself.
        NoFreeDescriptors full;
        connected = ::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        double before = thread_cpu_seconds(loop);
        std::this_thread::sleep_for(1s);
        spent = thread_cpu_seconds(loop) - before;
      }
      ASSERT_EQ(connected, 0);
      // The pending connection keeps the socket readable: a loop that polls again at once
      // would burn the whole second. This bounds "no busy loop", it measures nothing.
      EXPECT_LT(spent, 0.3);
      // Descriptors are free again: the waiting client is served.
      pollfd p{client, POLLIN, 0};
      EXPECT_EQ(::poll(&p, 1, 10000), 1);
      char reply[2] = {};
      EXPECT_EQ(::recv(client, reply, 2, MSG_WAITALL), 2);
      EXPECT_EQ(std::string(reply, 2), "ok");
      ::close(client);
    }
    s.shutdown_safe();
    loop.join();
  });
  int shortage_lines = 0;
  for (const auto& l : lines) {
    if (l.rfind("  ⚠️ Out of descriptors, accepting paused briefly: [Errno 24] ", 0) == 0) {
      ++shortage_lines;
    }
  }
  // About one line per episode. Under load the two episodes may merge (the loop had not yet
  // accepted the first client when the second began) or split (a descriptor freed for an instant
  // lets one accept through); a loop logging on every retry would write a line per back-off step,
  // a dozen or more each second.
  EXPECT_GE(shortage_lines, 1);
  EXPECT_LE(shortage_lines, 4);
  EXPECT_EQ(s.consecutive_errors(), 0);
}

}  // namespace
}  // namespace vantorix
