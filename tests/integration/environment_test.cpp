// GET /environment against the agent with stand-in xrandr, systemd-detect-virt and loginctl:
// the reply, its guards, and the changes a session records (through the endpoint and through
// the background monitor on its own).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/agent_process.h"
#include "support/fake_programs.h"
#include "support/raw_http.h"

namespace vantorix {
namespace {

using namespace std::chrono_literals;
using testing_support::AgentSandbox;
using testing_support::http_request;
using testing_support::kAgentPort;
using testing_support::kAllowedOrigin;
using testing_support::RawReply;

std::string monitors(const std::vector<std::string>& lines) {
  std::string text = "Monitors: " + std::to_string(lines.size()) + "\n";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += " " + std::to_string(i) + ": " + lines[i] + "\n";
  }
  return text;
}

const std::string kLaptop = "+*eDP-1 1920/344x1080/194+0+0  eDP-1";
const std::string kBeside = "+HDMI-1 1920/531x1080/299+1920+0  HDMI-1";
const std::string kSame = "+HDMI-1 1920/531x1080/299+0+0  HDMI-1";

class Environment : public ::testing::Test {
 protected:
  void SetUp() override {
    fakes_.link_real("cat");
    fakes_.add_script("xrandr", "exec cat '" + fakes_.file("monitors").string() + "'");
    fakes_.add_script("systemd-detect-virt", "echo vmware");
    fakes_.add_script("loginctl", "echo no");
    write_monitors({kLaptop});
    for (const char* name :
         {"WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "SWAYSOCK",
          "HYPRLAND_INSTANCE_SIGNATURE", "SSH_CONNECTION", "SSH_CLIENT"}) {
      box_.env().erase(name);
    }
    box_.env()["DISPLAY"] = ":97";  // no server behind it: only the stand-ins answer
    box_.env()["PATH"] = fakes_.dir().string();
    pid_ = box_.start();
    ASSERT_TRUE(box_.wait_for_console("HTTP server loop started", 20s)) << box_.console();
  }
  void TearDown() override {
    box_.interrupt(pid_);
    EXPECT_EQ(box_.wait_exit(pid_, 10s), 0);
  }
  void write_monitors(const std::vector<std::string>& lines) {
    std::ofstream(fakes_.file("monitors.new")) << monitors(lines);
    std::filesystem::rename(fakes_.file("monitors.new"), fakes_.file("monitors"));
  }
  Json environment(const std::string& tab = "tab-1") {
    RawReply r =
        http_request(kAgentPort, "GET", "/environment", {kAllowedOrigin, "X-Tab-Id: " + tab});
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.json();
  }

  testing_support::FakePrograms fakes_;
  AgentSandbox box_;
  pid_t pid_ = 0;
};

TEST_F(Environment, ReportsWhatTheChecksFoundWithAndWithoutASession) {
  Json e = environment();
  std::vector<std::string> keys;
  for (auto it = e.begin(); it != e.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"displays", "virtual_machine", "remote_control",
                                            "checked_at", "changes", "changes_dropped",
                                            "hidden_windows", "integrity"}));
  // X11 and Wayland have no attribute that hides a window from capture.
  EXPECT_EQ(e["hidden_windows"].dump(), R"({"supported":false,"windows":[]})");
  EXPECT_EQ(e["displays"].dump(),
            R"({"count":1,"mirrored":false,"monitors":[{"name":"eDP-1","x":0,"y":0,)"
            R"("width":1920,"height":1080,"primary":true}],"source":"xrandr"})");
  // systemd's answer is shown; whether it is taken rests on this machine's own firmware and
  // kernel, which the stand-in cannot change.
  const Json& vm = e["virtual_machine"];
  bool systemd_shown = false;
  for (const Json& line : vm["evidence"]) {
    systemd_shown =
        systemd_shown || line.get<std::string>().rfind("systemd-detect-virt --vm: vmware", 0) == 0;
  }
  EXPECT_TRUE(systemd_shown) << vm.dump();
  EXPECT_EQ(vm["detected"].get<bool>(), !vm["vendor"].is_null()) << vm.dump();
  EXPECT_EQ(e["remote_control"].dump(), R"({"detected":false,"evidence":[]})");
  EXPECT_EQ(e["changes"], Json::array());
  EXPECT_EQ(e["changes_dropped"], 0);
  EXPECT_NE(box_.log_text().find("  Environment: 1 display (xrandr), not mirrored; virtual "
                                 "machine: " +
                                 (vm["detected"].get<bool>() ? vm["vendor"].get<std::string>()
                                                             : std::string("none")) +
                                 "; remote control: none\n"),
            std::string::npos)
      << box_.log_text();

  RawReply started = http_request(kAgentPort, "POST", "/start", {kAllowedOrigin, "X-Tab-Id: tab-1"},
                                  R"({"exam_id": "env", "session_token": "t"})");
  ASSERT_EQ(started.status, 200) << started.raw;
  EXPECT_EQ(environment()["changes"], Json::array()) << "the session's baseline";
  write_monitors({kLaptop, kBeside});
  Json changed = environment();
  ASSERT_EQ(changed["changes"].size(), 1u) << changed.dump();
  EXPECT_EQ(changed["changes"][0]["what"], "displays");
  EXPECT_EQ(changed["changes"][0]["from"], 1);
  EXPECT_EQ(changed["changes"][0]["to"], 2);
  EXPECT_EQ(changed["changes"][0]["at"], changed["checked_at"]);
  EXPECT_TRUE(box_.wait_for_console("  ⚠️ Environment changed: displays 1 → 2", 5s));

  // Mirrored: the background monitor notices on its own within its 15 s pace.
  write_monitors({kLaptop, kSame});
  EXPECT_TRUE(box_.wait_for_console("  ⚠️ Environment changed: mirrored no → yes", 30s))
      << box_.console();
  Json mirrored = environment();
  EXPECT_TRUE(mirrored["displays"]["mirrored"].get<bool>());
  ASSERT_EQ(mirrored["changes"].size(), 2u) << mirrored.dump();
  EXPECT_EQ(mirrored["changes"][1]["what"], "mirrored");

  RawReply other_tab =
      http_request(kAgentPort, "GET", "/environment", {kAllowedOrigin, "X-Tab-Id: tab-2"});
  EXPECT_EQ(other_tab.status, 409);
  EXPECT_EQ(other_tab.json()["error"], "instance_locked");

  RawReply stopped = http_request(
      kAgentPort, "POST", "/stop",
      {kAllowedOrigin, "X-Agent-Secret: " + started.json()["secret"].get<std::string>()});
  ASSERT_EQ(stopped.status, 200);
  EXPECT_EQ(environment()["changes"], Json::array());
}

TEST_F(Environment, GuardedWithItsOwnRateWindow) {
  RawReply refused =
      http_request(kAgentPort, "GET", "/environment", {"Origin: http://evil.example"});
  EXPECT_EQ(refused.status, 403);
  for (int i = 0; i < 60; ++i) {
    ASSERT_EQ(http_request(kAgentPort, "GET", "/environment", {kAllowedOrigin}).status, 200) << i;
  }
  RawReply over = http_request(kAgentPort, "GET", "/environment", {kAllowedOrigin});
  EXPECT_EQ(over.status, 403);
  EXPECT_EQ(over.json()["error"], "Rate limit exceeded");
  EXPECT_EQ(http_request(kAgentPort, "GET", "/status", {kAllowedOrigin}).status, 200);
}

}  // namespace
}  // namespace vantorix
