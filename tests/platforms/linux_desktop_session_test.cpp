#include <sys/stat.h>

#include <fstream>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platforms/linux/desktop_session.h"
#include "platforms/linux/desktop_view.h"
#include "platforms/linux/program_search.h"
#include "support/temp_dir.h"

namespace vantorix {
namespace {

using Kind = DesktopSession::Kind;
using Env = std::map<std::string, std::string>;

EnvLookup lookup(const Env& env) {
  return [env](const char* name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
}

struct SessionCase {
  const char* what;
  Env env;
  DesktopSession expected;
};

const SessionCase kSessionCases[] = {
    {"nothing set: no graphical session", {}, {Kind::none, "", false}},
    {"DISPLAY alone: X11", {{"DISPLAY", ":0"}}, {Kind::x11, "", true}},
    {"an empty DISPLAY counts as unset", {{"DISPLAY", ""}}, {Kind::none, "", false}},
    {"XDG_SESSION_TYPE=x11 without DISPLAY", {{"XDG_SESSION_TYPE", "x11"}}, {Kind::x11, "", false}},
    {"sway with XWayland",
     {{"WAYLAND_DISPLAY", "wayland-1"},
      {"SWAYSOCK", "/run/user/1000/sway-ipc.sock"},
      {"DISPLAY", ":0"},
      {"XDG_CURRENT_DESKTOP", "sway"}},
     {Kind::wayland, "sway", true}},
    {"the sway socket wins over the desktop name (a wlroots desktop driven by sway IPC)",
     {{"WAYLAND_DISPLAY", "wayland-0"}, {"SWAYSOCK", "/s"}, {"XDG_CURRENT_DESKTOP", "Unity"}},
     {Kind::wayland, "sway", false}},
    {"Hyprland by its instance signature",
     {{"WAYLAND_DISPLAY", "wayland-1"}, {"HYPRLAND_INSTANCE_SIGNATURE", "abc_123"}},
     {Kind::wayland, "hyprland", false}},
    {"GNOME named after a distribution prefix",
     {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}, {"DISPLAY", ":0"}},
     {Kind::wayland, "gnome", true}},
    {"KDE Plasma",
     {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_CURRENT_DESKTOP", "KDE"}},
     {Kind::wayland, "kde", false}},
    {"another desktop: its first name in lower case",
     {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_CURRENT_DESKTOP", "Wayfire:wlroots"}},
     {Kind::wayland, "wayfire", false}},
    {"XDG_SESSION_TYPE=wayland without a socket name, no desktop name",
     {{"XDG_SESSION_TYPE", "Wayland"}},
     {Kind::wayland, "unknown", false}},
    {"GNOME on Xorg: X11, and no compositor is named",
     {{"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":1"}, {"XDG_CURRENT_DESKTOP", "GNOME"}},
     {Kind::x11, "", true}},
};

TEST(DesktopSession, DetectedFromTheEnvironment) {
  for (const auto& c : kSessionCases) {
    DesktopSession s = detect_desktop_session(lookup(c.env));
    EXPECT_EQ(s.kind, c.expected.kind) << c.what;
    EXPECT_EQ(s.compositor, c.expected.compositor) << c.what;
    EXPECT_EQ(s.x_display, c.expected.x_display) << c.what;
  }
}

struct CoverageCase {
  const char* what;
  DesktopSession session;
  std::set<std::string> programs;
  SessionReach reach;  // KWin on the bus, a data-control protocol wl-paste speaks
  DesktopCoverage expected;
  const char* line;
};

const std::set<std::string> kAllTools = {"swaymsg", "hyprctl", "wmctrl",  "xdotool",
                                         "xclip",   "xsel",    "wl-paste"};

const CoverageCase kCoverageCases[] = {
    {"sway with its tools",
     {Kind::wayland, "sway", true},
     kAllTools,
     {false, true},
     {"wayland", "sway", "all", "wayland", "all"},
     "  Desktop: wayland session, compositor sway; window scan sees all windows (all), clipboard "
     "scan reads the Wayland clipboard"},
    {"sway without swaymsg: XWayland windows through wmctrl",
     {Kind::wayland, "sway", true},
     {"wmctrl", "wl-paste"},
     {false, true},
     {"wayland", "sway", "xwayland-only", "wayland", "all"},
     "  Desktop: wayland session, compositor sway; window scan sees only XWayland windows "
     "(xwayland-only), clipboard scan reads the Wayland clipboard"},
    {"Hyprland needs hyprctl, not swaymsg",
     {Kind::wayland, "hyprland", true},
     {"swaymsg", "xdotool", "xclip"},
     {false, true},
     {"wayland", "hyprland", "xwayland-only", "x11", "all"},
     nullptr},
    {"Hyprland with hyprctl",
     {Kind::wayland, "hyprland", false},
     {"hyprctl"},
     {false, true},
     {"wayland", "hyprland", "all", "none", "all"},
     nullptr},
    {"GNOME has no listing: XWayland only, even with every tool; its clipboard through XWayland",
     {Kind::wayland, "gnome", true},
     kAllTools,
     {},
     {"wayland", "gnome", "xwayland-only", "x11", "all"},
     nullptr},
    {"GNOME without XWayland: blind to windows and, without wl-paste's focus window, to the "
     "clipboard",
     {Kind::wayland, "gnome", false},
     kAllTools,
     {},
     {"wayland", "gnome", "none", "none", "all"},
     nullptr},
    {"X11 with its tools",
     {Kind::x11, "", true},
     kAllTools,
     {},
     {"x11", std::nullopt, "all", "x11", "all"},
     "  Desktop: x11 session; window scan sees all windows (all), clipboard scan reads the X11 "
     "clipboard"},
    {"X11 does not use wl-paste",
     {Kind::x11, "", true},
     {"xdotool", "wl-paste"},
     {},
     {"x11", std::nullopt, "all", "none", "all"},
     nullptr},
    {"X11 without any window tool",
     {Kind::x11, "", true},
     {"xsel"},
     {},
     {"x11", std::nullopt, "none", "x11", "all"},
     nullptr},
    {"KDE Plasma with KWin on the bus: every window through KWin scripting",
     {Kind::wayland, "kde", true},
     kAllTools,
     {true, true},
     {"wayland", "kde", "all", "wayland", "all"},
     "  Desktop: wayland session, compositor kde; window scan sees all windows (all) through KWin "
     "scripting, clipboard scan reads the Wayland clipboard"},
    {"KDE Plasma whose KWin does not answer on the bus: XWayland windows only",
     {Kind::wayland, "kde", true},
     kAllTools,
     {false, true},
     {"wayland", "kde", "xwayland-only", "wayland", "all"},
     "  Desktop: wayland session, compositor kde; window scan sees only XWayland windows "
     "(xwayland-only), clipboard scan reads the Wayland clipboard"},
    {"a compositor without a data-control protocol wl-paste speaks: the XWayland clipboard",
     {Kind::wayland, "kde", true},
     kAllTools,
     {true, false},
     {"wayland", "kde", "all", "x11", "all"},
     nullptr},
    {"the same without XWayland: the clipboard is not read, wl-paste or not",
     {Kind::wayland, "kde", false},
     kAllTools,
     {true, false},
     {"wayland", "kde", "all", "none", "all"},
     nullptr},
    {"no session at all",
     {Kind::none, "", false},
     kAllTools,
     {},
     {"none", std::nullopt, "none", "none", "all"},
     "  Desktop: no graphical session; window scan sees no windows (none), clipboard scan cannot "
     "read the clipboard"},
};

TEST(DesktopCoverage, FollowsTheSessionAndTheProgramsAtHand) {
  for (const auto& c : kCoverageCases) {
    auto on_path = [&](std::string_view name) { return c.programs.count(std::string(name)) > 0; };
    DesktopCoverage got = linux_desktop_coverage(c.session, on_path, c.reach);
    EXPECT_EQ(coverage_record(got), coverage_record(c.expected)) << c.what;
    if (c.line) {
      EXPECT_EQ(coverage_line(got, windows_source(c.session, got)), c.line) << c.what;
    }
  }
}

TEST(DesktopCoverage, RecordKeepsTheMemberOrderAndNullCompositor) {
  EXPECT_EQ(coverage_record({"wayland", "sway", "all", "wayland", "all"}).dump(),
            R"({"session":"wayland","compositor":"sway","windows":"all","clipboard":"wayland",)"
            R"("processes":"all"})");
  EXPECT_EQ(coverage_record({"x11", std::nullopt, "none", "none", "all"}).dump(),
            R"({"session":"x11","compositor":null,"windows":"none","clipboard":"none",)"
            R"("processes":"all"})");
}

TEST(ProgramSearch, FindsOnlyExecutableFilesInTheListedFolders) {
  testing_support::TempDir a;
  testing_support::TempDir b;
  auto write = [](const std::filesystem::path& p, mode_t mode) {
    std::ofstream(p) << "#!/bin/sh\n";
    ::chmod(p.c_str(), mode);
  };
  write(a.path() / "plain", 0644);
  write(b.path() / "swaymsg", 0755);
  std::filesystem::create_directory(a.path() / "folder");
  const std::string path = a.path().string() + "::" + b.path().string();
  EXPECT_TRUE(program_on_search_path("swaymsg", path));
  EXPECT_FALSE(program_on_search_path("plain", path));
  EXPECT_FALSE(program_on_search_path("folder", path));
  EXPECT_FALSE(program_on_search_path("swaymsg", a.path().string()));
  EXPECT_FALSE(program_on_search_path("", path));
}

}  // namespace
}  // namespace vantorix
