// The agent on a Wayland desktop: a headless sway with a native foot window and the Wayland
// clipboard, checked through the HTTP API, with and without the compositor's listing program.
// Runs inside scripts/desktop-session (the X display stands in for XWayland); skipped without
// it or without sway, foot and wl-clipboard.
#include <cstdlib>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/agent_process.h"
#include "support/fake_programs.h"
#include "support/raw_http.h"
#include "support/sway_session.h"
#include "support/x_desktop.h"

namespace vantorix {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::AgentSandbox;
using testing_support::FakePrograms;
using testing_support::http_request;
using testing_support::kAgentPort;
using testing_support::kAllowedOrigin;
using testing_support::RawReply;
using testing_support::SwaySession;
using testing_support::wait_until;

const std::string kTab = "tab-wayland-1";
const std::string kTitle = "ChatGPT - New chat";

class WaylandDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = testing_support::desktop_unavailable()) GTEST_SKIP() << *why;
    if (auto why = testing_support::sway_unavailable()) GTEST_SKIP() << *why;
    sway_ = std::make_unique<SwaySession>();
    // A native Wayland window: foot, titled as a chat site's tab would be.
    sway_->start_client({"foot", "--title", kTitle, "sleep", "600"});
    ASSERT_TRUE(wait_until([&] {
      auto tree = sway_->swaymsg({"-t", "get_tree"});
      return tree && tree->find(kTitle) != std::string::npos;
    })) << "the foot window never appeared";

    auto& env = box_.env();
    for (const char* name : {"HYPRLAND_INSTANCE_SIGNATURE", "XDG_CURRENT_DESKTOP"}) {
      env.erase(name);
    }
    env["DISPLAY"] = std::getenv("DISPLAY");
    env["WAYLAND_DISPLAY"] = sway_->wayland_socket();
    env["SWAYSOCK"] = sway_->sway_socket();
    env["XDG_SESSION_TYPE"] = "wayland";
  }

  void TearDown() override {
    if (pid_ > 0) {
      box_.interrupt(pid_);
      EXPECT_EQ(box_.wait_exit(pid_, 10s), 0) << box_.console();
    }
    sway_.reset();
  }

  void start_agent() {
    ASSERT_TRUE(wait_until([] { return !AgentSandbox::wait_for_port(kAgentPort, 50ms); }, 60s))
        << "another agent holds port " << kAgentPort;
    pid_ = box_.start();
    ASSERT_TRUE(box_.wait_for_console("HTTP server loop started", 30s)) << box_.console();
  }

  static Json get(const std::string& target, const std::string& header) {
    RawReply r = http_request(kAgentPort, "GET", target, {kAllowedOrigin, header});
    EXPECT_EQ(r.status, 200) << r.body;
    return r.status == 200 ? r.json() : Json::object();
  }

  static std::string start_session() {
    RawReply r = http_request(kAgentPort, "POST", "/start",
                              {kAllowedOrigin, "Content-Type: application/json"},
                              R"({"session_token": "tok-wayland", "tab_id": ")" + kTab + R"("})");
    EXPECT_EQ(r.status, 200) << r.body;
    return r.status == 200 ? r.json().value("secret", "") : "";
  }

  std::unique_ptr<SwaySession> sway_;
  AgentSandbox box_;
  pid_t pid_ = 0;
};

TEST_F(WaylandDesktop, NativeWindowAndWaylandClipboardAreSeen) {
  ASSERT_NO_FATAL_FAILURE(start_agent());
  EXPECT_THAT(box_.log_text(),
              HasSubstr("]   Desktop: wayland session, compositor sway; window scan sees all "
                        "windows (all), clipboard scan reads the Wayland clipboard\n"));
  EXPECT_EQ(http_request(kAgentPort, "GET", "/coverage", {kAllowedOrigin}).body,
            R"({"session": "wayland", "compositor": "sway", "windows": "all", )"
            R"("clipboard": "wayland", "processes": "all"})");

  const std::string secret = start_session();
  Json status = get("/status", "X-Tab-Id: " + kTab);
  EXPECT_EQ(status["ai_tabs"], Json::parse(R"(["ChatGPT"])"));
  EXPECT_EQ(get("/detailed", "X-Agent-Secret: " + secret)["ai_tabs"]["ChatGPT"], kTitle);

  // Markdown copied by a Wayland client, with nothing on the X clipboard.
  const std::string markdown = "# Answer\n\nUse **bold** and `code`.\n";
  sway_->start_client({"wl-copy", "--foreground", "--", markdown});
  ASSERT_TRUE(wait_until([&] {
    return get("/status", "X-Tab-Id: " + kTab)["markdown_paste_count"] == 1;
  })) << box_.console();
  // The scan that counted it may have been the monitor's; the violation names the patterns.
  Json violations = get("/detailed", "X-Agent-Secret: " + secret)["violations"];
  ASSERT_FALSE(violations.empty());
  EXPECT_EQ(violations.back()["type"], "markdown_paste");
  EXPECT_EQ(violations.back()["patterns"], Json::parse(R"(["bold", "header", "inline code"])"));
  EXPECT_THAT(box_.log_text(), Not(HasSubstr("Compositor window listing failed")));
}

TEST_F(WaylandDesktop, WithoutSwaymsgOnlyXwaylandWindowsAreListedAndSaidSo) {
  // Every tool the agent uses but swaymsg.
  FakePrograms tools;
  for (const char* name :
       {"wmctrl", "xdotool", "xclip", "xsel", "wl-paste", "xdg-mime", "update-desktop-database"}) {
    tools.link_real(name);
  }
  box_.env()["PATH"] = tools.dir().string();
  ASSERT_NO_FATAL_FAILURE(start_agent());
  EXPECT_THAT(box_.log_text(),
              HasSubstr("]   Desktop: wayland session, compositor sway; window scan sees only "
                        "XWayland windows (xwayland-only), clipboard scan reads the Wayland "
                        "clipboard\n"));
  EXPECT_EQ(http_request(kAgentPort, "GET", "/coverage", {kAllowedOrigin}).json()["windows"],
            "xwayland-only");

  start_session();
  // The native window is out of sight: the scan is clean, and each listing says why.
  EXPECT_EQ(get("/status", "X-Tab-Id: " + kTab)["ai_tabs"], Json::array());
  EXPECT_THAT(box_.log_text(),
              HasSubstr("]   Warning: Compositor window listing failed: swaymsg not found - "
                        "listing XWayland windows only\n"));
}

// An output added straight after /start is one of the session's changes: /start itself takes the
// baseline, not the session's first look.
TEST_F(WaylandDesktop, AnOutputAddedStraightAfterStartIsAChange) {
  ASSERT_TRUE(sway_->swaymsg({"output", "HEADLESS-1", "mode", "1280x720", "pos", "0", "0"}));
  ASSERT_NO_FATAL_FAILURE(start_agent());
  ASSERT_FALSE(start_session().empty());
  ASSERT_TRUE(sway_->swaymsg({"create_output"}));
  ASSERT_TRUE(wait_until(
      [&] {
        auto outputs = sway_->swaymsg({"-t", "get_outputs", "-r"});
        if (!outputs) return false;
        int active = 0;
        for (const auto& o : Json::parse(*outputs)) active += o.value("active", false) ? 1 : 0;
        return active == 2;
      },
      5s));
  Json e = get("/environment", "X-Tab-Id: " + kTab);
  EXPECT_EQ(e["displays"]["count"], 2) << e.dump();
  ASSERT_EQ(e["changes"].size(), 1u) << e.dump();
  EXPECT_EQ(e["changes"][0]["what"], "displays");
  EXPECT_EQ(e["changes"][0]["from"], 1);
  EXPECT_EQ(e["changes"][0]["to"], 2);
  EXPECT_TRUE(box_.wait_for_console("  ⚠️ Environment changed: displays 1 → 2\n", 5s))
      << box_.log_text();
}

// Displays as sway reports them: an output added during a session and then moved onto the first
// gives two changes (more displays, then mirrored) and two log lines; taking it away again gives a
// third where this sway can (headless outputs can be unplugged from sway 1.8 on).
TEST_F(WaylandDesktop, OutputsAddedMirroredAndRemovedAreSeen) {
  ASSERT_TRUE(sway_->swaymsg({"output", "HEADLESS-1", "mode", "1280x720", "pos", "0", "0"}));
  ASSERT_NO_FATAL_FAILURE(start_agent());
  Json before = get("/environment", "X-Tab-Id: " + kTab);
  EXPECT_EQ(before["displays"]["source"], "swaymsg");
  EXPECT_EQ(before["displays"]["count"], 1) << before.dump();

  // sway applies output changes on its own time: wait until it reports `active` outputs at x.
  auto outputs_at = [&](std::vector<int> xs) {
    return wait_until(
        [&] {
          auto outputs = sway_->swaymsg({"-t", "get_outputs", "-r"});
          if (!outputs) return false;
          std::vector<int> seen;
          for (const auto& o : Json::parse(*outputs)) {
            if (o.value("active", false)) seen.push_back(o["rect"].value("x", -1));
          }
          return seen == xs;
        },
        5s);
  };

  start_session();
  EXPECT_EQ(get("/environment", "X-Tab-Id: " + kTab)["changes"], Json::array());
  ASSERT_TRUE(sway_->swaymsg({"create_output"}));
  ASSERT_TRUE(sway_->swaymsg({"output", "HEADLESS-2", "mode", "1280x720", "pos", "1280", "0"}));
  ASSERT_TRUE(outputs_at({0, 1280}));
  Json two = get("/environment", "X-Tab-Id: " + kTab);
  EXPECT_EQ(two["displays"]["count"], 2) << two.dump();
  EXPECT_FALSE(two["displays"]["mirrored"].get<bool>());

  ASSERT_TRUE(sway_->swaymsg({"output", "HEADLESS-2", "pos", "0", "0"}));
  ASSERT_TRUE(outputs_at({0, 0}));
  Json same = get("/environment", "X-Tab-Id: " + kTab);
  EXPECT_EQ(same["displays"]["count"], 2) << same.dump();
  EXPECT_TRUE(same["displays"]["mirrored"].get<bool>()) << same.dump();
  ASSERT_EQ(same["changes"].size(), 2u) << same.dump();
  EXPECT_EQ(same["changes"][0]["what"], "displays");
  EXPECT_EQ(same["changes"][0]["from"], 1);
  EXPECT_EQ(same["changes"][0]["to"], 2);
  EXPECT_EQ(same["changes"][1]["what"], "mirrored");
  EXPECT_THAT(box_.log_text(), HasSubstr("]   ⚠️ Environment changed: displays 1 → 2\n"));
  EXPECT_THAT(box_.log_text(), HasSubstr("]   ⚠️ Environment changed: mirrored no → yes\n"));

  if (!sway_->swaymsg({"output", "HEADLESS-2", "unplug"})) {
    sway_->swaymsg({"output", "HEADLESS-2", "disable"});
  }
  if (!outputs_at({0})) return;  // this sway keeps headless outputs: nothing more to see
  Json one = get("/environment", "X-Tab-Id: " + kTab);
  EXPECT_EQ(one["displays"]["count"], 1) << one.dump();
  EXPECT_THAT(box_.log_text(), HasSubstr("]   ⚠️ Environment changed: displays 2 → 1\n"));
}

}  // namespace
}  // namespace vantorix
