#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platforms/linux/compositor_listing.h"
#include "platforms/process_list.h"
#include "support/captured_log.h"
#include "support/fake_programs.h"

namespace vantorix {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing_support::FakePrograms;
using testing_support::logged_messages;
using testing_support::UsePathOnly;
using Kind = DesktopSession::Kind;

const DesktopSession kSway{Kind::wayland, "sway", true};
const DesktopSession kHyprland{Kind::wayland, "hyprland", true};

class CompositorListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakes_.link_real("sleep");
    fakes_.link_real("cat");
    own_pid_ = std::to_string(::getpid());
    own_name_ = process_name_of(::getpid()).value();
    // The X11 path: one XWayland window, and a note that it ran.
    fakes_.add_script("wmctrl", "echo ran >> '" + fakes_.file("wmctrl.runs").string() +
                                    "'\necho '0x00400003  0 " + own_pid_ + " host X client'");
  }

  void add_json_tool(const std::string& name, const std::string& json) {
    std::ofstream(fakes_.file(name + ".json")) << json;
    fakes_.add_script(name, "echo \"$*\" > '" + fakes_.file(name + ".args").string() + "'\ncat '" +
                                fakes_.file(name + ".json").string() + "'");
  }
  bool wmctrl_ran() const { return std::filesystem::exists(fakes_.file("wmctrl.runs")); }

  std::vector<WindowEntry> list(const DesktopSession& session, std::vector<std::string>* log) {
    std::vector<WindowEntry> windows;
    *log = logged_messages([&] { windows = list_session_windows(session, process_name_of); });
    return windows;
  }

  FakePrograms fakes_;
  std::string own_pid_;
  std::string own_name_;
};

TEST_F(CompositorListingTest, SwayTreeGivesWindowsWithProcessNames) {
  add_json_tool("swaymsg", R"({"nodes":[{"id":7,"name":"ChatGPT - New chat","pid":)" + own_pid_ +
                               R"(},{"id":8,"name":"Gone","pid":999999999}]})");
  UsePathOnly path(fakes_);
  std::vector<std::string> log;
  auto windows = list(kSway, &log);
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].wid, "7");
  EXPECT_EQ(windows[0].title_lower, "chatgpt - new chat");
  EXPECT_EQ(windows[0].process, own_name_);
  EXPECT_EQ(windows[1].process, "");
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(wmctrl_ran());
  EXPECT_EQ(testing_support::read_text_file(fakes_.file("swaymsg.args")), "-r -t get_tree\n");
}

TEST_F(CompositorListingTest, HyprlandClientsThroughHyprctl) {
  add_json_tool("hyprctl", R"([{"address":"0xa","title":"Discord","pid":)" + own_pid_ + "}]");
  UsePathOnly path(fakes_);
  std::vector<std::string> log;
  auto windows = list(kHyprland, &log);
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].wid, "0xa");
  EXPECT_EQ(windows[0].process, own_name_);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(testing_support::read_text_file(fakes_.file("hyprctl.args")), "clients -j\n");
}

// Each failure of the compositor's program: one warning line, then the XWayland windows.
TEST_F(CompositorListingTest, FailuresWarnOnceAndFallBackToTheX11Tools) {
  struct Case {
    const char* what;
    const char* script;  // nullptr: swaymsg missing
    const char* reason;
  };
  const Case cases[] = {
      {"missing", nullptr, "swaymsg not found"},
      {"non-zero exit", "echo 'socket gone' >&2; exit 2", "swaymsg exited with status 2"},
      {"odd JSON", "echo '{\"nodes\": [oops'", "swaymsg printed unreadable JSON"},
      {"not a tree", "echo '[1,2]'", "swaymsg printed no window tree"},
      {"hangs", "exec sleep 300", "swaymsg timed out"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(fakes_.file("swaymsg"));
    std::filesystem::remove(fakes_.file("wmctrl.runs"));
    if (c.script) fakes_.add_script("swaymsg", c.script);
    UsePathOnly path(fakes_);
    std::vector<std::string> log;
    auto windows = list(kSway, &log);
    ASSERT_EQ(log.size(), 1u) << c.what;
    EXPECT_THAT(log[0], HasSubstr("  Warning: Compositor window listing failed: ")) << c.what;
    EXPECT_THAT(log[0], HasSubstr(c.reason)) << c.what;
    EXPECT_THAT(log[0], ::testing::EndsWith(" - listing XWayland windows only")) << c.what;
    ASSERT_EQ(windows.size(), 1u) << c.what;
    EXPECT_EQ(windows[0].title, "X client") << c.what;
  }
}

TEST_F(CompositorListingTest, WithoutAnXDisplayAFailureListsNothing) {
  fakes_.add_script("swaymsg", "exit 1");
  UsePathOnly path(fakes_);
  std::vector<std::string> log;
  EXPECT_TRUE(list({Kind::wayland, "sway", false}, &log).empty());
  EXPECT_THAT(log, ElementsAre("  Warning: Compositor window listing failed: swaymsg exited with "
                               "status 1 - no windows listed"));
  EXPECT_FALSE(wmctrl_ran());
}

TEST_F(CompositorListingTest, WithoutACompositorListingTheX11ToolsServeSilently) {
  add_json_tool("swaymsg", R"({"nodes":[]})");
  for (const DesktopSession& s :
       {DesktopSession{Kind::wayland, "gnome", true}, DesktopSession{Kind::x11, "", true}}) {
    std::filesystem::remove(fakes_.file("wmctrl.runs"));
    UsePathOnly path(fakes_);
    std::vector<std::string> log;
    auto windows = list(s, &log);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].title, "X client");
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(std::filesystem::exists(fakes_.file("swaymsg.args")));
  }
  // GNOME without XWayland: nothing to ask, and nothing is run.
  std::filesystem::remove(fakes_.file("wmctrl.runs"));
  UsePathOnly path(fakes_);
  std::vector<std::string> log;
  EXPECT_TRUE(list({Kind::wayland, "gnome", false}, &log).empty());
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(wmctrl_ran());
}

}  // namespace
}  // namespace vantorix
