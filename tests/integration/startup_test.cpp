// The agent binary started in a temporary folder: banner, admission and shutdown.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <regex>
#include <thread>

#include "support/agent_process.h"
#include "support/raw_http.h"

namespace vantorix {
namespace {

using namespace std::chrono_literals;
using testing_support::AgentSandbox;
using testing_support::kAgentPort;

sockaddr_in agent_address() {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(kAgentPort);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

// A listener on the agent's port. With `answering` false its accept queue is filled first, so a
// connection attempt times out (the agent's probe says "free") while the port stays taken.
class PortBlocker {
 public:
  explicit PortBlocker(bool answering) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr = agent_address();
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
          ::listen(fd_, answering ? 16 : 0) == 0;
    if (!answering) {
      for (int i = 0; i < 4; ++i) {
        int c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ::connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fillers_.push_back(c);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
  ~PortBlocker() {
    for (int c : fillers_) ::close(c);
    ::close(fd_);
  }
  bool ok() const { return ok_; }

 private:
  int fd_;
  bool ok_ = false;
  std::vector<int> fillers_;
};

std::size_t position(const std::string& text, const std::string& what) {
  std::size_t p = text.find(what);
  EXPECT_NE(p, std::string::npos) << "missing: " << what;
  return p;
}

TEST(AgentStartup, BannerThenServingThenOrderlyShutdownOnCtrlC) {
  AgentSandbox box;
  pid_t pid = box.start();
  ASSERT_TRUE(box.wait_for_console("HTTP server loop started", 20s)) << box.console();
  box.interrupt(pid);
  auto status = box.wait_exit(pid, 10s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);

  std::string console = box.console();
  std::string log = box.log_text();
  // The console and the log file hold the same entries.
  EXPECT_EQ(console, log);
  // The banner is one entry whose first line is the time prefix alone.
  EXPECT_TRUE(std::regex_search(
      log,
      std::regex(
          R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \n={56}\n {11}VANTORIX AGENT v2\.1 - Linux\n={56}\n)")));
  EXPECT_NE(log.find("  Monitors: 30 apps, 94 sites, 50+ AI extensions\n"), std::string::npos);
  std::size_t setting = position(log, "]   Setting up...");
  std::size_t tracking = position(log, "]   Tracking 30 apps");
  std::size_t scan = position(log, " ✅ CLEAN (0 issue(s))");
  std::size_t ready = position(log, "   Ready.\n");
  std::size_t loop = position(log, "  🔄 HTTP server loop started");
  std::size_t ctrl_c = position(log, "] \n  Shutting down (Ctrl+C)...");
  std::size_t cleaning = position(log, "]   Cleaning up...");
  std::size_t stopped = position(log, "]   Agent stopped.");
  EXPECT_LT(setting, tracking);
  EXPECT_LT(tracking, scan);
  EXPECT_LT(scan, ready);
  EXPECT_LT(ready, loop);
  EXPECT_LT(loop, ctrl_c);
  EXPECT_LT(ctrl_c, cleaning);
  EXPECT_LT(cleaning, stopped);
  EXPECT_EQ(log.find("Launched via protocol"), std::string::npos);
  // The lock file is given back at the orderly end.
  EXPECT_FALSE(std::filesystem::exists(box.home() / ".vantorix_agent.lock"));
}

TEST(AgentStartup, RunsTwiceAppendingToTheSameLog) {
  AgentSandbox box;
  for (int run = 0; run < 2; ++run) {
    pid_t pid = box.start();
    ASSERT_TRUE(box.wait_for_console("HTTP server loop started", 20s));
    box.interrupt(pid);
    ASSERT_EQ(box.wait_exit(pid, 10s), 0);
    std::filesystem::remove(box.bin_dir() / "console.txt");
  }
  std::string log = box.log_text();
  std::size_t first = log.find("Agent stopped.");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(log.find("VANTORIX AGENT", first), std::string::npos);
}

TEST(AgentStartup, ExitsZeroWhenSomethingAnswersOnThePort) {
  PortBlocker blocker(true);
  ASSERT_TRUE(blocker.ok());
  AgentSandbox box;
  pid_t pid = box.start({"VANTORIX://start?session_token=abc"});
  EXPECT_EQ(box.wait_exit(pid, 15s), 0);
  std::string log = box.log_text();
  EXPECT_NE(log.find("  Warning: Agent already running on port 47890"), std::string::npos);
  // An upper-case scheme is not a launch URL, so nothing was forwarded.
  EXPECT_EQ(log.find("Launched via protocol"), std::string::npos);
  EXPECT_EQ(log.find("Setting up"), std::string::npos);
}

TEST(AgentStartup, ThreeNumberedBindWarningsThenExitOne) {
  // The probe gets no answer within its second, the bind fails.
  PortBlocker blocker(false);
  ASSERT_TRUE(blocker.ok());
  AgentSandbox box;
  pid_t pid = box.start();
  EXPECT_EQ(box.wait_exit(pid, 20s), 1);
  std::string log = box.log_text();
  std::size_t w1 =
      position(log, "  Warning: Server bind attempt 1/3 failed: [Errno 98] Address already in use");
  std::size_t w2 = position(log, "  Warning: Server bind attempt 2/3 failed: ");
  std::size_t w3 = position(log, "  Warning: Server bind attempt 3/3 failed: ");
  std::size_t err = position(log, "  ERROR: Could not start server after 3 attempts");
  EXPECT_LT(w1, w2);
  EXPECT_LT(w2, w3);
  EXPECT_LT(w3, err);
  EXPECT_EQ(log.find("Cleaning up"), std::string::npos);
}

TEST(AgentStartup, ExitsOneWhileAnotherAgentHoldsTheLock) {
  AgentSandbox box;
  int fd = ::open((box.home() / ".vantorix_agent.lock").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  pid_t pid = box.start();
  EXPECT_EQ(box.wait_exit(pid, 15s), 1);
  ::close(fd);
  EXPECT_NE(box.log_text().find("  Warning: Agent already running!"), std::string::npos);
}

}  // namespace
}  // namespace vantorix
