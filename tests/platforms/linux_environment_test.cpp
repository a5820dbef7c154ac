// The Linux environment checks with stand-in programs and files: which program answers, what a
// failure gives, and the virtual-machine fallbacks.
#include <gtest/gtest.h>

#include <map>

#include "platforms/linux/environment_probe.h"
#include "support/captured_log.h"
#include "support/fake_programs.h"

namespace vantorix {
namespace {

RunResult exited(int code, std::string output) {
  RunResult r;
  r.status = RunResult::Status::exited;
  r.exit_code = code;
  r.output = std::move(output);
  return r;
}

RunResult missing() {
  RunResult r;
  r.status = RunResult::Status::missing;
  return r;
}

// Answers each command by its whole line, else by the program's name; records what was run.
struct Programs {
  std::map<std::string, RunResult> answers;
  std::vector<std::string> ran;
  ProgramRun run() {
    return [this](const std::vector<std::string>& argv) {
      std::string line;
      for (const auto& a : argv) line += (line.empty() ? "" : " ") + a;
      ran.push_back(line);
      auto it = answers.find(line);
      if (it == answers.end()) it = answers.find(argv[0]);
      return it == answers.end() ? missing() : it->second;
    };
  }
};

DesktopSession session(DesktopSession::Kind kind, std::string compositor, bool x) {
  DesktopSession s;
  s.kind = kind;
  s.compositor = std::move(compositor);
  s.x_display = x;
  return s;
}

TEST(LinuxDisplays, TheSessionChoosesTheProgram) {
  Programs p;
  p.answers["xrandr"] = exited(0, "Monitors: 1\n 0: +*eDP-1 1920/344x1080/194+0+0  eDP-1\n");
  p.answers["swaymsg"] = exited(0, R"([{"name": "HEADLESS-1", "active": true,
      "rect": {"x": 0, "y": 0, "width": 800, "height": 600}}])");
  p.answers["hyprctl"] = exited(0, R"([{"name": "DP-1", "x": 0, "y": 0, "width": 1, "height": 1,
      "mirrorOf": "none"}])");
  // No session bus: mutter cannot be asked, so GNOME falls back to XWayland's xrandr (and the
  // desktop this test runs on is never asked).
  testing_support::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  using K = DesktopSession::Kind;
  EXPECT_EQ(linux_display_layout(session(K::x11, "", true), p.run()).source, "xrandr");
  EXPECT_EQ(linux_display_layout(session(K::wayland, "sway", true), p.run()).source, "swaymsg");
  EXPECT_EQ(linux_display_layout(session(K::wayland, "hyprland", false), p.run()).source,
            "hyprctl");
  EXPECT_EQ(linux_display_layout(session(K::wayland, "gnome", true), p.run()).source, "xrandr")
      << "XWayland";
  EXPECT_EQ(linux_display_layout(session(K::none, "", false), p.run()).source, "none");
  EXPECT_EQ(p.ran,
            (std::vector<std::string>{"xrandr --listactivemonitors", "swaymsg -t get_outputs -r",
                                      "hyprctl monitors all -j", "xrandr --listactivemonitors"}));
}

TEST(LinuxDisplays, XrandrIsAskedForCrtcsOnlyForAMonitorOfSeveralOutputs) {
  Programs p;
  const DesktopSession x11 = session(DesktopSession::Kind::x11, "", true);
  p.answers["xrandr"] = exited(0, "Monitors: 1\n 0: +*eDP-1 1920/344x1080/194+0+0  eDP-1\n");
  EXPECT_EQ(linux_display_layout(x11, p.run()).count(), 1);
  EXPECT_EQ(p.ran, std::vector<std::string>{"xrandr --listactivemonitors"});

  // A tiled screen: one monitor over two outputs, each on its own CRTC.
  p.answers["xrandr"] = exited(0, "Monitors: 1\n 0: +*DP-1~1 5120/597x2880/336+0+0  DP-1 DP-2\n");
  p.answers["xrandr --current --verbose"] =
      exited(0,
             "DP-1 connected 2560x2880+0+0 (0x48) normal\n\tCRTC:       0\n"
             "DP-2 connected 2560x2880+2560+0 (0x48) normal\n\tCRTC:       1\n");
  p.ran.clear();
  DisplayLayout l = linux_display_layout(x11, p.run());
  EXPECT_EQ(p.ran, (std::vector<std::string>{"xrandr --listactivemonitors",
                                             "xrandr --current --verbose"}));
  EXPECT_EQ(l.count(), 1);
  EXPECT_FALSE(l.mirrored());

  // The same outputs on one CRTC: a mirror, two displays.
  p.answers["xrandr --current --verbose"] =
      exited(0,
             "DP-1 connected 2560x2880+0+0 (0x48) normal\n\tCRTC:       0\n"
             "DP-2 connected 2560x2880+0+0 (0x48) normal\n\tCRTC:       0\n");
  l = linux_display_layout(x11, p.run());
  EXPECT_EQ(l.count(), 2);
  EXPECT_TRUE(l.mirrored());
}

TEST(LinuxDisplays, FailuresGiveNoneAndOneWarningPerEpisode) {
  Programs p;
  const DesktopSession x11 = session(DesktopSession::Kind::x11, "", true);
  std::vector<DisplayLayout> layouts;
  p.answers["xrandr"] = exited(0, "Monitors: 0\n");
  ASSERT_EQ(linux_display_layout(x11, p.run()).source, "xrandr");  // no episode running
  p.answers.clear();
  auto lines = testing_support::logged_messages([&] {
    layouts.push_back(linux_display_layout(x11, p.run()));  // missing
    p.answers["xrandr"] = exited(0, "garbage\n");
    layouts.push_back(linux_display_layout(x11, p.run()));  // unreadable
    p.answers["xrandr"] = exited(1, "");
    layouts.push_back(linux_display_layout(x11, p.run()));  // failed
    p.answers["xrandr"] = exited(0, "Monitors: 0\n");
    layouts.push_back(linux_display_layout(x11, p.run()));  // answers: the episode ends
    p.answers.clear();
    layouts.push_back(linux_display_layout(x11, p.run()));
  });
  for (std::size_t i : {0u, 1u, 2u, 4u}) {
    EXPECT_EQ(layouts[i].source, "none") << i;
    EXPECT_TRUE(layouts[i].monitors.empty()) << i;
  }
  EXPECT_EQ(layouts[3].source, "xrandr");
  EXPECT_EQ(lines, (std::vector<std::string>{"  Warning: Display check failed: xrandr not found",
                                             "  Warning: Display check failed: xrandr not found"}));
}

TEST(LinuxVirtualMachine, TheFirmwareStringsAreAlwaysReadAndSystemdNeedsTheirConsent) {
  std::map<std::string, std::string> files = {
      {"/sys/class/dmi/id/sys_vendor", "Oracle Corporation\n"},
      {"/sys/class/dmi/id/product_name", "SUN FIRE X4170 M2 SERVER\n"},
      {"/sys/class/dmi/id/chassis_asset_tag", "1234\n"},
      {"/proc/cpuinfo", "processor : 0\nflags : fpu vme hypervisor lahf_lm\n\nprocessor : 1\n"},
  };
  SmallFileRead read = [&](const std::string& path) -> std::optional<std::string> {
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second;
  };
  Programs p;
  p.answers["systemd-detect-virt"] = exited(0, "oracle\n");
  VirtualMachineVerdict v = linux_virtual_machine(p.run(), read);
  EXPECT_FALSE(v.detected) << "a physical Oracle server";
  ASSERT_EQ(v.evidence.size(), 5u);
  EXPECT_EQ(v.evidence[0], "sys_vendor: Oracle Corporation");
  EXPECT_EQ(v.evidence[2], "chassis_asset_tag: 1234");
  EXPECT_EQ(v.evidence[3],
            "systemd-detect-virt --vm: oracle (not taken: neither the firmware strings nor the "
            "kernel show a hypervisor)");
  EXPECT_NE(v.evidence[4].find("/proc/cpuinfo"), std::string::npos);

  // The kernel's paravirtual clock vouches for a hypervisor: systemd's name is taken.
  files["/sys/devices/system/clocksource/clocksource0/available_clocksource"] = "kvm-clock tsc\n";
  p.answers["systemd-detect-virt"] = exited(0, "kvm\n");
  v = linux_virtual_machine(p.run(), read);
  EXPECT_TRUE(v.detected);
  EXPECT_EQ(v.vendor, "KVM");

  // A Xen host: /sys/hypervisor says xen, but /proc/xen says it is the controlling domain.
  files["/sys/devices/system/clocksource/clocksource0/available_clocksource"] = "xen tsc\n";
  files["/sys/hypervisor/type"] = "xen\n";
  files["/proc/xen/capabilities"] = "control_d\n";
  p.answers["systemd-detect-virt"] = exited(1, "none\n");
  v = linux_virtual_machine(p.run(), read);
  EXPECT_FALSE(v.detected);
  files.erase("/proc/xen/capabilities");  // a guest of Xen
  v = linux_virtual_machine(p.run(), read);
  EXPECT_TRUE(v.detected);
  EXPECT_EQ(v.vendor, "Xen");

  p.answers.clear();  // no systemd: the firmware strings decide alone
  files = {{"/sys/class/dmi/id/sys_vendor", "VMware, Inc.\n"}};
  v = linux_virtual_machine(p.run(), read);
  EXPECT_TRUE(v.detected);
  EXPECT_EQ(v.vendor, "VMware");
}

}  // namespace
}  // namespace vantorix
