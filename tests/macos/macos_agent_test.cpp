// The agent binary of the macOS personality, run on this machine with stand-in osascript,
// sysctl, pbpaste and defaults first on PATH and a temporary home: start-up, registration and an
// exam session give macOS values.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/agent_process.h"
#include "support/child_process.h"
#include "support/fake_programs.h"
#include "support/macos_stand_ins.h"
#include "support/raw_http.h"
#include "support/temp_dir.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using testing_support::AgentSandbox;
using testing_support::ChildProcess;
using testing_support::FakePrograms;
using testing_support::http_request;
using testing_support::kAgentPort;
using testing_support::kAllowedOrigin;
using testing_support::MacosStandIns;
using testing_support::RawReply;
using testing_support::TempDir;

TEST(MacosAgent, StartUpAndASessionShowMacosValues) {
  AgentSandbox box;
  FakePrograms fakes;
  MacosStandIns mac(fakes);
  mac.set_windows("4242|Safari|ChatGPT - Safari, 4243|Terminal|zsh — 80×24");
  mac.set_presence("true");
  mac.set_clipboard_png(testing_support::one_pixel_png(9));
  mac.set_clipboard_text("# Answer\n- first point\n- second point");
  box.env()["PATH"] = fakes.dir().string();

  // A recorder that only the macOS table blocks, as a running process.
  TempDir bin;
  fs::copy_file(*testing_support::find_on_path("sleep"), bin.path() / "Loom");
  ChildProcess loom(bin.path() / "Loom", {"Loom", "300"});

  pid_t pid = box.start();
  ASSERT_TRUE(box.wait_for_console("HTTP server loop started", 30s)) << box.console();
  const std::string console = box.console();
  EXPECT_THAT(console, HasSubstr("           VANTORIX AGENT v2.1 - macOS\n"));
  EXPECT_THAT(console, HasSubstr("  Monitors: 32 apps, 94 sites, 50+ AI extensions\n"));
  EXPECT_THAT(console, HasSubstr("]   Tracking 32 apps\n"));
  EXPECT_THAT(console, HasSubstr("]   Registering vantorix:// protocol handler...\n"));
  EXPECT_THAT(console, HasSubstr("]   Protocol 'vantorix://' registered\n"));
  EXPECT_THAT(console, HasSubstr("]   Note: macOS may require building a proper .app bundle"));

  const fs::path folder = box.home() / "Library/Application Support/Vantorix";
  EXPECT_EQ(testing_support::read_text_file(folder / ".vantorix_agent.lock"), std::to_string(pid));
  EXPECT_EQ(
      testing_support::read_text_file(folder / "vantorix-url-handler.sh"),
      "#!/bin/bash\n# Vantorix Agent URL handler\nexec '" + box.binary().string() + "' \"$@\"\n");
  EXPECT_THAT(mac.defaults_calls(), HasSubstr("write com.vantorix.agent CFBundleURLSchemes "
                                              "-array vantorix\n"));

  RawReply discover = http_request(kAgentPort, "GET", "/discover", {kAllowedOrigin});
  ASSERT_EQ(discover.status, 200) << discover.body;
  EXPECT_EQ(discover.json()["protocol_registered"], true);

  RawReply started =
      http_request(kAgentPort, "POST", "/start", {kAllowedOrigin, "Content-Type: application/json"},
                   R"({"exam_id": "mac-1", "session_token": "t1", "tab_id": "tab-M"})");
  ASSERT_EQ(started.status, 200) << started.body;
  Json s = started.json();
  const std::string secret = s["secret"];
  EXPECT_EQ(s["clean"], false);
  EXPECT_EQ(s["blocked_apps"], Json::parse(R"(["Loom"])"));
  EXPECT_EQ(s["ai_tabs"], Json::parse(R"(["ChatGPT"])"));

  RawReply status = http_request(kAgentPort, "GET", "/status", {kAllowedOrigin, "X-Tab-Id: tab-M"});
  ASSERT_EQ(status.status, 200) << status.body;
  EXPECT_EQ(status.json()["exam_active"], true);

  RawReply detailed =
      http_request(kAgentPort, "GET", "/detailed", {kAllowedOrigin, "X-Agent-Secret: " + secret});
  ASSERT_EQ(detailed.status, 200) << detailed.body;
  Json d = detailed.json();
  EXPECT_EQ(d["screenshot_count"], 1) << d.dump();
  EXPECT_EQ(d["markdown_paste_count"], 1) << d.dump();
  EXPECT_EQ(d["ai_tabs"]["ChatGPT"], "ChatGPT - Safari");
  EXPECT_EQ(d["blocked_apps"].dump(),
            Json::parse(R"([{"process": "loom", "name": "Loom", "pid": )" +
                        std::to_string(loom.pid()) + "}]")
                .dump());
  EXPECT_FALSE(fs::exists(mac.temporary_image())) << "the image file is deleted after reading";

  RawReply stopped =
      http_request(kAgentPort, "POST", "/stop", {kAllowedOrigin, "X-Agent-Secret: " + secret});
  ASSERT_EQ(stopped.status, 200) << stopped.body;

  box.interrupt(pid);
  EXPECT_EQ(box.wait_exit(pid, 15s), 0) << box.console();
  EXPECT_FALSE(fs::exists(folder / ".vantorix_agent.lock"));
  EXPECT_THAT(box.console(), HasSubstr("]   Agent stopped.\n"));
}

// GET /environment answers from the stand-ins: the display script, the model name and a running
// screen-sharing daemon; the start-up line says the same.
TEST(MacosAgent, EnvironmentAnswersWithMacosEvidence) {
  AgentSandbox box;
  FakePrograms fakes;
  MacosStandIns mac(fakes);
  mac.set_displays(
      "Built-in Retina Display\t0\t0\t1512\t982\t1\t\nDELL U2720Q\t1512\t0\t2560\t1440\t0\t\n");
  mac.set_sysctl("hw.model", "VirtualMac2,1");
  mac.set_sysctl("kern.hv_vmm_present", "1");
  box.env()["PATH"] = fakes.dir().string();
  TempDir bin;
  fs::copy_file(*testing_support::find_on_path("sleep"), bin.path() / "screensharingd");
  ChildProcess daemon(bin.path() / "screensharingd", {"screensharingd", "300"});

  pid_t pid = box.start();
  ASSERT_TRUE(box.wait_for_console("HTTP server loop started", 30s)) << box.console();
  EXPECT_THAT(box.console(),
              HasSubstr("]   Environment: 2 displays (osascript), not mirrored; virtual machine: "
                        "Apple Virtualization; remote control: screensharingd: running (pid " +
                        std::to_string(daemon.pid())));

  RawReply reply = http_request(kAgentPort, "GET", "/environment", {kAllowedOrigin});
  ASSERT_EQ(reply.status, 200) << reply.body;
  Json e = reply.json();
  EXPECT_EQ(e["displays"]["count"], 2) << e.dump();
  EXPECT_EQ(e["displays"]["mirrored"], false);
  EXPECT_EQ(e["displays"]["source"], "osascript");
  EXPECT_EQ(e["displays"]["monitors"][1].dump(),
            Json::parse(R"({"name": "DELL U2720Q", "x": 1512, "y": 0, "width": 2560,
                            "height": 1440, "primary": false})")
                .dump());
  EXPECT_EQ(e["virtual_machine"]["detected"], true);
  EXPECT_EQ(e["virtual_machine"]["vendor"], "Apple Virtualization");
  ASSERT_EQ(e["virtual_machine"]["evidence"].size(), 2u);
  EXPECT_EQ(e["virtual_machine"]["evidence"][0], "hw.model: VirtualMac2,1");
  EXPECT_THAT(e["virtual_machine"]["evidence"][1].get<std::string>(),
              HasSubstr("kern.hv_vmm_present: "));
  EXPECT_EQ(e["remote_control"]["detected"], true);
  ASSERT_EQ(e["remote_control"]["evidence"].size(), 1u);
  EXPECT_THAT(e["remote_control"]["evidence"][0].get<std::string>(), HasSubstr("screensharingd"));
  EXPECT_EQ(e["changes"], Json::array());

  box.interrupt(pid);
  EXPECT_EQ(box.wait_exit(pid, 15s), 0) << box.console();
}

// With the agent's lock held elsewhere, the agent is refused before it sets anything up.
TEST(MacosAgent, ASecondAgentIsRefusedByTheLock) {
  AgentSandbox box;
  FakePrograms fakes;
  MacosStandIns mac(fakes);
  box.env()["PATH"] = fakes.dir().string();
  const fs::path folder = box.home() / "Library/Application Support/Vantorix";
  fs::create_directories(folder);
  // This test holds the lock, as an agent that does not answer on the port would.
  const fs::path lock = folder / ".vantorix_agent.lock";
  int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  pid_t pid = box.start();
  EXPECT_EQ(box.wait_exit(pid, 20s), 1) << box.console();
  EXPECT_THAT(box.console(), HasSubstr("]   Warning: Agent already running!\n"));
  EXPECT_EQ(mac.defaults_calls(), "");
  ::close(fd);
}

}  // namespace
}  // namespace vantorix
