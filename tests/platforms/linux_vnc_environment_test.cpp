// The remote-control check against real VNC programs on private X displays. Only the processes
// this test starts are listed to the check (its own process tree), so that a remote-desktop
// daemon running elsewhere on the machine cannot change the outcome.
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>

#include "platforms/linux/environment_probe.h"
#include "platforms/linux/process_sockets.h"
#include "rules/remote_control_rule.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using testing_support::ChildProcess;
using testing_support::wait_until;

std::int64_t parent_of(std::int64_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(stat.substr(close + 2));
  std::string state;
  std::int64_t ppid = 0;
  rest >> state >> ppid;
  return ppid;
}

// The machine's processes that descend from this test.
struct OwnTree : ProcessSource {
  void for_each(const std::function<void(const ProcessInfo&)>& visit) override {
    const std::int64_t self = ::getpid();
    system_processes().for_each([&](const ProcessInfo& p) {
      for (std::int64_t pid = p.pid, hops = 0; pid > 1 && hops < 64; pid = parent_of(pid), ++hops) {
        if (pid == self && p.pid != self) {
          visit(p);
          return;
        }
      }
    });
  }
};

int free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

bool tcp_row_with(int port, int state) {
  bool found = false;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    for_each_line(table, [&](std::string_view line) {
      auto row = parse_tcp_row(line);
      if (row && row->state == state && row->local_port == port) found = true;
    });
  }
  return found;
}

// An Xvfb on a display number nobody uses. Killed, Xvfb leaves its lock file and socket behind:
// they go with it, so that the machine's /tmp keeps nothing of the test.
class PrivateXvfb {
 public:
  explicit PrivateXvfb(std::string& display) {
    for (int n = 400 + ::getpid() % 300;; ++n) {
      if (fs::exists(socket_of(n)) || fs::exists(lock_of(n))) continue;
      display = ":" + std::to_string(n);
      number_ = n;
      process_ = std::make_unique<ChildProcess>(
          "/usr/bin/Xvfb", std::vector<std::string>{"Xvfb", display, "-ac", "-nolisten", "tcp",
                                                    "-screen", "0", "800x600x24", "-noreset"});
      if (wait_until([&] { return fs::exists(socket_of(n)) || !process_->running(); }) &&
          process_->running()) {
        return;
      }
      remove_files();
    }
  }
  ~PrivateXvfb() { remove_files(); }
  PrivateXvfb(const PrivateXvfb&) = delete;
  PrivateXvfb& operator=(const PrivateXvfb&) = delete;

 private:
  static std::string socket_of(int n) { return "/tmp/.X11-unix/X" + std::to_string(n); }
  static std::string lock_of(int n) { return "/tmp/.X" + std::to_string(n) + "-lock"; }
  // Only once the server has ended: a running one still owns its files.
  void remove_files() {
    if (!process_) return;
    process_->stop();
    std::error_code ignored;
    fs::remove(socket_of(number_), ignored);
    fs::remove(lock_of(number_), ignored);
    process_.reset();
  }

  int number_ = 0;
  std::unique_ptr<ChildProcess> process_;
};

struct VncDesktop : ::testing::Test {
  void SetUp() override {
    for (const char* program : {"/usr/bin/Xvfb", "/usr/bin/x11vnc", "/usr/bin/xtigervncviewer",
                                "/usr/bin/python3", "/usr/bin/setpriv"}) {
      if (!fs::exists(program)) GTEST_SKIP() << program << " is not installed";
    }
    desktop = std::make_unique<PrivateXvfb>(desktop_display);
  }
  RemoteControlFinding check() {
    EnvLookup env = [this](const char* name) -> std::optional<std::string> {
      if (std::string(name) == "DISPLAY") return desktop_display;
      return std::nullopt;
    };
    ProgramRun no_logind = [](const std::vector<std::string>&) {
      RunResult r;
      r.status = RunResult::Status::missing;
      return r;
    };
    OwnTree tree;
    return linux_remote_control(env, no_logind, memory, tree);
  }
  std::string joined(const RemoteControlFinding& f) {
    std::string out;
    for (const auto& e : f.evidence) out += e + "\n";
    return out;
  }
  std::unique_ptr<ChildProcess> x11vnc(const std::string& display, int port,
                                       std::vector<std::string> before = {}) {
    std::vector<std::string> argv = std::move(before);
    for (const char* a : {"/usr/bin/x11vnc", "-display"}) argv.push_back(a);
    for (const std::string& a :
         {display, std::string("-rfbport"), std::to_string(port), std::string("-localhost"),
          std::string("-nopw"), std::string("-forever"), std::string("-shared"),
          std::string("-quiet")}) {
      argv.push_back(a);
    }
    auto p = std::make_unique<ChildProcess>(argv[0], argv);
    EXPECT_TRUE(wait_until([&] { return tcp_row_with(port, kTcpListening) || !p->running(); }));
    return p;
  }

  std::string desktop_display;
  std::unique_ptr<PrivateXvfb> desktop;
  RemoteControlMemory memory;
};

TEST_F(VncDesktop, ALocalViewerOfAnotherDisplayBesideAnIdleDaemonIsNotRemote) {
  // The idle daemon: a stand-in under the GNOME daemon's name, listening with no client.
  testing_support::TempDir dir("vantorix-grd");
  const fs::path daemon = dir.path() / "gnome-remote-desktop-daemon";
  fs::create_symlink("/usr/bin/python3", daemon);
  const int daemon_port = free_port();
  ChildProcess grd(daemon, {daemon.string(), "-c",
                            "import socket,time\n"
                            "s=socket.socket(); s.bind(('127.0.0.1'," +
                                std::to_string(daemon_port) +
                                "))\n"
                                "s.listen(); time.sleep(120)\n"});
  ASSERT_TRUE(wait_until([&] { return tcp_row_with(daemon_port, kTcpListening); }));

  // A virtual machine's console stand-in: a VNC server on a display of its own, viewed from
  // this desktop over loopback.
  std::string console_display;
  PrivateXvfb console(console_display);
  const int console_port = free_port();
  auto server = x11vnc(console_display, console_port);
  ChildProcess viewer("/usr/bin/xtigervncviewer", {"xtigervncviewer", "-display", desktop_display,
                                                   "127.0.0.1::" + std::to_string(console_port)});
  ASSERT_TRUE(wait_until([&] { return tcp_row_with(console_port, kTcpEstablished); }));

  RemoteControlFinding f = check();
  std::cout << joined(f);
  EXPECT_FALSE(f.detected);
  const std::string evidence = joined(f);
  EXPECT_NE(evidence.find("gnome-remote-desktop-daemon is running with no client connected "
                          "(listening on " +
                          std::to_string(daemon_port) + ")"),
            std::string::npos);
  EXPECT_NE(evidence.find("x11vnc shares display " + console_display + ", not this desktop's"),
            std::string::npos);
}

TEST_F(VncDesktop, X11vncSharingThisDesktopAsAnotherUserIsRemote) {
  if (::geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  const char* user = "vantorix-vnc-test";
  if (::getpwnam(user) == nullptr) {
    ChildProcess add("/usr/sbin/useradd", {"useradd", "--system", "--no-create-home", user});
    ASSERT_TRUE(wait_until([&] { return !add.running(); }));
  }
  const passwd* pw = ::getpwnam(user);
  if (pw == nullptr) GTEST_SKIP() << "cannot add a user";
  const int port = free_port();
  // setpriv runs x11vnc itself as that user (no process left between).
  auto server = x11vnc(desktop_display, port,
                       {"/usr/bin/setpriv", "--reuid=" + std::to_string(pw->pw_uid),
                        "--regid=" + std::to_string(pw->pw_gid), "--clear-groups"});
  RemoteControlFinding f = check();
  std::cout << joined(f);
  EXPECT_TRUE(f.detected);
  EXPECT_NE(joined(f).find("x11vnc shares this desktop's display " + desktop_display +
                           " (from its argument), run by another user"),
            std::string::npos);
}

}  // namespace
}  // namespace vantorix
