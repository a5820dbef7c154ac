// The Linux remote-control check against a made-up process file system: which server owns which
// listening socket, who is at the other end of a connection, what a failing loginctl leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platforms/linux/environment_probe.h"
#include "support/temp_dir.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;

RunResult answer(int code, std::string output) {
  RunResult r;
  r.status = RunResult::Status::exited;
  r.exit_code = code;
  r.output = std::move(output);
  return r;
}

struct ListedProcesses : ProcessSource {
  std::vector<ProcessInfo> list;
  void for_each(const std::function<void(const ProcessInfo&)>& visit) override {
    for (const auto& p : list) visit(p);
  }
};

// A process file system of a few processes and two TCP tables.
struct FakeProc {
  testing_support::TempDir dir{"vantorix-proc"};
  ListedProcesses processes;
  std::string tcp =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when "
      "retrnsmt   uid  timeout inode\n";

  std::string root() const { return dir.path().string(); }

  // `sockets` empty and `readable` false: its open files cannot be listed (another user's).
  void process(std::int64_t pid, const std::string& name, std::vector<std::string> argv,
               std::vector<std::uint64_t> sockets, bool readable = true) {
    processes.list.push_back({pid, name});
    const fs::path p = dir.path() / std::to_string(pid);
    fs::create_directories(p);
    std::string cmdline;
    for (const auto& a : argv) cmdline += a + '\0';
    std::ofstream(p / "cmdline") << cmdline;
    if (!readable) return;
    fs::create_directories(p / "fd");
    int fd = 3;
    for (auto inode : sockets) {
      fs::create_symlink("socket:[" + std::to_string(inode) + "]", p / "fd" / std::to_string(fd++));
    }
    fs::create_symlink("/dev/null", p / "fd" / "0");
  }
  // One row: addresses as the kernel writes them, "0A" listening or "01" established.
  void row(const char* local, const char* remote, const char* state, std::uint64_t inode) {
    tcp += std::string("   0: ") + local + " " + remote + " " + state +
           " 00000000:00000000 00:00000000 00000000  1000        0 " + std::to_string(inode) +
           " 1 0000000000000000 20 4 30 10 -1\n";
  }
  RemoteControlFinding check(RemoteControlMemory& memory, RunResult loginctl = answer(0, "no\n"),
                             const char* display = ":0") {
    fs::create_directories(dir.path() / "net");
    std::ofstream(dir.path() / "net" / "tcp") << tcp;
    std::ofstream(dir.path() / "net" / "tcp6") << tcp.substr(0, tcp.find('\n') + 1);
    EnvLookup env = [display](const char* name) -> std::optional<std::string> {
      if (std::string(name) == "DISPLAY") return std::string(display);
      return std::nullopt;
    };
    ProgramRun run = [loginctl](const std::vector<std::string>&) { return loginctl; };
    return linux_remote_control(env, run, memory, processes, root());
  }
  RemoteControlFinding check() {
    RemoteControlMemory memory;
    return check(memory);
  }
};

constexpr const char* kAny3389 = "00000000:0D3D";
constexpr const char* kAny5900 = "00000000:170C";
constexpr const char* kLoop5900 = "0100007F:170C";
constexpr const char* kLoop41000 = "0100007F:A028";
constexpr const char* kIdle = "00000000:0000";

TEST(LinuxRemoteControl, AStudentViewingALocalVirtualMachineBesideAnIdleDaemonIsNotRemote) {
  FakeProc proc;
  proc.process(100, "gnome-remote-desktop-daemon", {"/usr/libexec/gnome-remote-desktop-daemon"},
               {1001});
  proc.process(200, "qemu-system-x86_64", {"qemu-system-x86_64", "-vnc", "127.0.0.1:0"},
               {2001, 2002});
  proc.process(300, "remote-viewer", {"remote-viewer", "vnc://127.0.0.1:5900"}, {3001});
  proc.row(kAny3389, kIdle, "0A", 1001);
  proc.row(kLoop5900, kIdle, "0A", 2001);
  proc.row(kLoop5900, kLoop41000, "01", 2002);
  proc.row(kLoop41000, kLoop5900, "01", 3001);
  RemoteControlFinding f = proc.check();
  EXPECT_FALSE(f.detected);
  EXPECT_EQ(f.evidence, std::vector<std::string>{"gnome-remote-desktop-daemon is running with no "
                                                 "client connected (listening on 3389)"});
}

TEST(LinuxRemoteControl, ConnectionsCountOnlyOnTheServersOwnPortsAndFromNoLocalViewer) {
  struct Case {
    const char* what;
    const char* peer_program;  // the program at the loopback end, "" for a LAN client
    bool detected;
  };
  const std::vector<Case> cases = {
      {"a client from the network", "", true},
      {"a viewer on this machine", "xtigervncviewer", false},
      {"an SSH tunnel relaying it elsewhere", "ssh", true},
      {"a program that is no known viewer", "socat", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeProc proc;
    proc.process(100, "krfb", {"krfb", "--nodialog"}, {1001, 1002});
    proc.row(kAny5900, kIdle, "0A", 1001);
    if (std::string(c.peer_program).empty()) {
      proc.row("0F01A8C0:170C", "1401A8C0:C3CA", "01", 1002);
    } else {
      proc.process(300, c.peer_program, {c.peer_program}, {3001});
      proc.row(kLoop5900, kLoop41000, "01", 1002);
      proc.row(kLoop41000, kLoop5900, "01", 3001);
    }
    RemoteControlFinding f = proc.check();
    EXPECT_EQ(f.detected, c.detected);
    ASSERT_FALSE(f.evidence.empty());
    if (!std::string(c.peer_program).empty()) {
      EXPECT_NE(f.evidence.back().find(std::string("(") + c.peer_program + ")"), std::string::npos)
          << f.evidence.back();
    }
  }
}

TEST(LinuxRemoteControl, UnreadableSocketsFallBackToTheServersUsualPorts) {
  FakeProc proc;
  proc.process(100, "xrdp", {"xrdp"}, {}, false);  // another user's: its files cannot be listed
  proc.row(kAny3389, kIdle, "0A", 1001);
  proc.row("0F01A8C0:0D3D", "1401A8C0:C3CA", "01", 1002);
  RemoteControlFinding f = proc.check();
  EXPECT_TRUE(f.detected);
  EXPECT_EQ(f.evidence, std::vector<std::string>{
                            "xrdp has a client connected: port 3389 from 192.168.1.20:50122 (its "
                            "sockets could not be read: judged by its usual ports)"});
}

TEST(LinuxRemoteControl, AVncServerIsJudgedByTheDisplayItShares) {
  FakeProc proc;
  proc.process(400, "x11vnc", {"/usr/bin/x11vnc", "-display", ":0", "-auth", "guess", "-forever"},
               {});
  RemoteControlMemory memory;
  EXPECT_TRUE(proc.check(memory, answer(0, "no\n"), ":0").detected);
  EXPECT_FALSE(proc.check(memory, answer(0, "no\n"), ":1").detected);
}

TEST(LinuxRemoteControl, AFailedLoginctlCallKeepsTheLastAnswerAndSaysSo) {
  FakeProc proc;
  RemoteControlMemory memory;
  EXPECT_TRUE(proc.check(memory, answer(0, "yes\n")).detected);
  RemoteControlFinding f = proc.check(memory, answer(1, ""));
  EXPECT_TRUE(f.detected);
  ASSERT_FALSE(f.evidence.empty());
  EXPECT_NE(f.evidence.front().find("loginctl failed"), std::string::npos) << f.evidence.front();
  EXPECT_NE(f.evidence.front().find("its last answer stands (Remote=yes)"), std::string::npos);
  EXPECT_FALSE(proc.check(memory, answer(0, "no\n")).detected);
  RunResult missing;
  missing.status = RunResult::Status::missing;
  f = proc.check(memory, missing);  // no logind on this system: nothing to say
  EXPECT_FALSE(f.detected);
  EXPECT_TRUE(f.evidence.empty());
}

}  // namespace
}  // namespace vantorix
