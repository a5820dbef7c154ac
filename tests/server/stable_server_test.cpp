#include "server/http_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

}  // namespace
}  // namespace vantorix
