// Idle connections against an agent held to the usual 1,024 open files: the exam page, /health
// and the detectors must keep working, and the server must not spin.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/fd_limit.h"
#include "support/agent_process.h"
#include "support/child_process.h"
#include "support/fake_programs.h"
#include "support/raw_http.h"

namespace vantorix {
namespace {

using namespace std::chrono_literals;
using testing_support::http_request;
using testing_support::kAgentPort;
using testing_support::kAllowedOrigin;

constexpr int kIdleConnections = 1100;
const std::string kEpisodeLine = "Connection limit reached";

// Sockets connected to the agent that never send a byte.
class IdleConnections {
 public:
  explicit IdleConnections(int n) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(kAgentPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < n; ++i) {
      int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) break;
      fds_.push_back(fd);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) break;
    }
  }
  ~IdleConnections() {
    for (int fd : fds_) ::close(fd);
  }
  std::size_t size() const { return fds_.size(); }

 private:
  std::vector<int> fds_;
};

// utime + stime of a process, in seconds.
double cpu_seconds(pid_t pid) {
  std::string stat = testing_support::read_file("/proc/" + std::to_string(pid) + "/stat");
  std::istringstream rest(stat.substr(stat.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i >= 14) ticks += std::stod(field);
  }
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST(DescriptorFlood, IdleConnectionsLockOutNeitherTheApiNorTheDetectors) {
  raise_open_file_limit();  // the test itself holds more than 1,100 sockets
  if (open_file_limit() < kIdleConnections + 200)
    GTEST_SKIP() << "this process may not open enough files";

  testing_support::AgentSandbox box;
  box.set_open_file_limit(1024);
  testing_support::TempDir programs{"vantorix-blocked"};
  std::filesystem::copy_file(*testing_support::find_on_path("sleep"), programs.path() / "discord");
  testing_support::ChildProcess discord(programs.path() / "discord", {"discord", "300"});
  pid_t pid = box.start();
  ASSERT_TRUE(testing_support::AgentSandbox::wait_for_port(kAgentPort, 30s)) << box.console();

  auto started =
      http_request(kAgentPort, "POST", "/start", {kAllowedOrigin, "Content-Type: application/json"},
                   R"({"exam_id": "flood", "session_token": "t", "tab_id": "tab-A"})");
  ASSERT_EQ(started.status, 200) << started.body;

  IdleConnections idle(kIdleConnections);
  ASSERT_EQ(idle.size(), static_cast<std::size_t>(kIdleConnections));
  ASSERT_TRUE(testing_support::wait_until([&] {
    return box.log_text().find(kEpisodeLine) != std::string::npos;
  })) << box.log_text();
  std::this_thread::sleep_for(1s);  // lets the agent take the rest of the queued connections

  // No busy loop while the idle connections are held: well under a core over two seconds.
  double before = cpu_seconds(pid);
  std::this_thread::sleep_for(2s);
  EXPECT_LT(cpu_seconds(pid) - before, 0.5);

  auto health = http_request(kAgentPort, "GET", "/health");
  EXPECT_EQ(health.status, 200) << health.raw;
  EXPECT_EQ(health.json()["status"], "ok");

  // The process detector still has descriptors for /proc.
  auto status = http_request(kAgentPort, "GET", "/status", {kAllowedOrigin, "X-Tab-Id: tab-A"});
  ASSERT_EQ(status.status, 200) << status.raw;
  EXPECT_EQ(status.json()["blocked_apps"], Json::array({"Discord"})) << status.body;
  EXPECT_EQ(status.json()["clean"], false);

  EXPECT_EQ(occurrences(box.log_text(), kEpisodeLine), 1) << box.log_text();
  box.interrupt(pid);
  EXPECT_EQ(box.wait_exit(pid, 20s), 0);
}

}  // namespace
}  // namespace vantorix
