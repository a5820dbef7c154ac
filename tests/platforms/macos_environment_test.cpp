// The macOS environment checks: the display script's output read into displays, and the back-end
// against stand-in osascript and sysctl and a stand-in screen-sharing daemon.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platforms/macos/display_script.h"
#include "platforms/macos/macos_backend.h"
#include "support/captured_log.h"
#include "support/child_process.h"
#include "support/fake_programs.h"
#include "support/macos_stand_ins.h"
#include "support/temp_dir.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing_support::ChildProcess;
using testing_support::FakePrograms;
using testing_support::logged_messages;
using testing_support::MacosStandIns;
using testing_support::TempDir;
using testing_support::UsePathOnly;

MonitorEntry monitor(std::string name, std::int64_t x, std::int64_t y, std::int64_t w,
                     std::int64_t h, bool primary, std::string mirror_of = "") {
  MonitorEntry m;
  m.name = std::move(name);
  m.x = x;
  m.y = y;
  m.width = w;
  m.height = h;
  m.primary = primary;
  m.mirror_of = std::move(mirror_of);
  return m;
}

TEST(MacosDisplayScript, ReadsEachDisplayLine) {
  struct Case {
    const char* what;
    std::string printed;
    std::vector<MonitorEntry> monitors;
    bool mirrored;
  };
  const std::vector<Case> cases = {
      {"one built-in display",
       "Built-in Retina Display\t0\t0\t1512\t982\t1\t\n",
       {monitor("Built-in Retina Display", 0, 0, 1512, 982, true)},
       false},
      {"an external display to the left and above, CRLF ends",
       "Built-in Retina Display\t0\t0\t1512\t982\t1\t\r\nDELL "
       "U2720Q\t-2560\t-458\t2560\t1440\t0\t\r\n",
       {monitor("Built-in Retina Display", 0, 0, 1512, 982, true),
        monitor("DELL U2720Q", -2560, -458, 2560, 1440, false)},
       false},
      {"a projector mirroring the built-in display",
       "Built-in Retina Display\t0\t0\t1512\t982\t1\t\nEpson PJ\t0\t0\t1512\t982\t0\tBuilt-in "
       "Retina Display",
       {monitor("Built-in Retina Display", 0, 0, 1512, 982, true),
        monitor("Epson PJ", 0, 0, 1512, 982, false, "Built-in Retina Display")},
       true},
      {"no display (a headless Mac), blank lines skipped", "\n\n", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DisplayLayout layout{parse_display_script_output(c.printed), "osascript"};
    EXPECT_EQ(layout.monitors, c.monitors);
    EXPECT_EQ(layout.count(), static_cast<int>(c.monitors.size()));
    EXPECT_EQ(layout.mirrored(), c.mirrored);
  }
}

TEST(MacosDisplayScript, AnOddLineIsRefused) {
  for (const char* printed : {
           "Built-in\t0\t0\t1512\t982\t1",            // six fields
           "Built-in\t0\t0\t1512\t982\t1\t\textra",   // eight fields
           "Built-in\t0\t0\t1512.5\t982\t1\t",        // not a whole number
           "Built-in\t0\t-\t1512\t982\t1\t",          // a sign alone
           "Built-in\t0\t0\t1512\t982\ttrue\t",       // primary not 0 or 1
           "\t0\t0\t1512\t982\t1\t",                  // no name
           "execution error: Error: ReferenceError",  // osascript's own complaint
       }) {
    SCOPED_TRACE(printed);
    EXPECT_THROW(parse_display_script_output(printed), std::runtime_error);
  }
}

class MacosEnvironmentTest : public ::testing::Test {
 protected:
  // A first good scan ends any failing episode an earlier test left behind.
  void start_with_good_scans() {
    mac_.set_displays("Built-in Retina Display\t0\t0\t1512\t982\t1\t");
    mac_.set_sysctl("hw.model", "MacBookPro18,3");
    (void)backend_.display_layout();
    (void)backend_.virtual_machine();
  }

  FakePrograms fakes_;
  MacosStandIns mac_{fakes_};
  UsePathOnly path_{fakes_};
  MacosBackend backend_;
};

TEST_F(MacosEnvironmentTest, TwoDisplaysSideBySide) {
  mac_.set_displays(
      "Built-in Retina Display\t0\t0\t1512\t982\t1\t\nDELL U2720Q\t1512\t0\t2560\t1440\t0\t\n");
  DisplayLayout layout = backend_.display_layout();
  EXPECT_EQ(layout.source, "osascript");
  EXPECT_EQ(layout.count(), 2);
  EXPECT_FALSE(layout.mirrored());
  EXPECT_THAT(layout.monitors,
              ElementsAre(monitor("Built-in Retina Display", 0, 0, 1512, 982, true),
                          monitor("DELL U2720Q", 1512, 0, 2560, 1440, false)));
  EXPECT_EQ(mac_.osascript_calls(), "displays\n");
}

TEST_F(MacosEnvironmentTest, AMirroredDisplay) {
  mac_.set_displays(
      "Built-in Retina Display\t0\t0\t1512\t982\t1\t\nLG HDR 4K\t0\t0\t1512\t982\t0\tBuilt-in "
      "Retina Display\n");
  DisplayLayout layout = backend_.display_layout();
  EXPECT_EQ(layout.source, "osascript");
  EXPECT_EQ(layout.count(), 2);
  EXPECT_TRUE(layout.mirrored());
  EXPECT_EQ(layout.monitors.at(1).mirror_of, "Built-in Retina Display");
}

// A failing script (the privacy settings, a missing framework) or output that is not ours gives
// no displays, and one warning for the whole episode.
TEST_F(MacosEnvironmentTest, AFailingScriptGivesNoneAndOneWarning) {
  start_with_good_scans();
  mac_.set_displays("", 1);
  std::vector<std::string> log = logged_messages([&] {
    for (int i = 0; i < 3; ++i) {
      DisplayLayout layout = backend_.display_layout();
      EXPECT_EQ(layout.source, "none");
      EXPECT_THAT(layout.monitors, IsEmpty());
      EXPECT_EQ(layout.count(), 0);
    }
  });
  EXPECT_THAT(log, ElementsAre("  Warning: Display check failed: osascript exited with status 1"));

  mac_.set_displays("Built-in Retina Display\t0\t0\t1512\t982\t1\t");
  log = logged_messages([&] { EXPECT_EQ(backend_.display_layout().source, "osascript"); });
  EXPECT_THAT(log, IsEmpty());

  mac_.set_displays("garbage");
  log = logged_messages([&] {
    EXPECT_EQ(backend_.display_layout().source, "none");
    EXPECT_EQ(backend_.display_layout().source, "none");
  });
  ASSERT_EQ(log.size(), 1u);
  EXPECT_THAT(log[0], HasSubstr("Warning: Display check failed: osascript printed an unreadable"));
}

TEST_F(MacosEnvironmentTest, TheModelDecidesTheHypervisorFlagIsANote) {
  struct Case {
    const char* model;
    const char* hv_vmm_present;  // nullptr: the name is unknown, as on older systems
    bool detected;
    std::optional<std::string> vendor;
    std::vector<std::string> evidence;
  };
  const std::string note =
      "kern.hv_vmm_present: the processor reports a hypervisor (also set on physical machines "
      "with Hyper-V, WSL 2 or memory integrity; not a verdict)";
  const std::vector<Case> cases = {
      {"VirtualMac2,1", "1", true, "Apple Virtualization", {"hw.model: VirtualMac2,1", note}},
      {"MacBookPro18,3", "0", false, std::nullopt, {"hw.model: MacBookPro18,3"}},
      {"MacBookPro18,3", "1", false, std::nullopt, {"hw.model: MacBookPro18,3", note}},
      {"iMac20,1", nullptr, false, std::nullopt, {"hw.model: iMac20,1"}},
      {"VMware7,1", "1", true, "VMware", {"hw.model: VMware7,1", note}},
      {"Parallels-ARM", "1", true, "Parallels", {"hw.model: Parallels-ARM", note}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    FakePrograms fakes;
    MacosStandIns mac(fakes);
    UsePathOnly path(fakes);
    mac.set_sysctl("hw.model", c.model);
    if (c.hv_vmm_present) mac.set_sysctl("kern.hv_vmm_present", c.hv_vmm_present);
    VirtualMachineVerdict v = backend_.virtual_machine();
    EXPECT_EQ(v.detected, c.detected);
    EXPECT_EQ(v.vendor, c.vendor);
    EXPECT_EQ(v.evidence, c.evidence);
  }
}

TEST_F(MacosEnvironmentTest, AnUnreadableModelIsWarnedOnce) {
  start_with_good_scans();
  fs::remove(fakes_.file("sysctl.hw.model.out"));
  mac_.set_sysctl("kern.hv_vmm_present", "1");
  std::vector<std::string> log = logged_messages([&] {
    for (int i = 0; i < 2; ++i) {
      VirtualMachineVerdict v = backend_.virtual_machine();
      EXPECT_FALSE(v.detected);
      EXPECT_EQ(v.vendor, std::nullopt);
      ASSERT_EQ(v.evidence.size(), 1u);
      EXPECT_THAT(v.evidence[0], HasSubstr("kern.hv_vmm_present: "));
    }
  });
  EXPECT_THAT(log, ElementsAre("  Warning: Virtual machine check failed: sysctl hw.model exited "
                               "with status 1"));
}

TEST_F(MacosEnvironmentTest, TheScreenSharingDaemonWhileItRuns) {
  RemoteControlFinding quiet = backend_.remote_control();
  EXPECT_TRUE(quiet.checked);
  EXPECT_FALSE(quiet.detected);
  EXPECT_THAT(quiet.evidence, IsEmpty());

  TempDir bin;
  fs::copy_file(*testing_support::find_on_path("sleep"), bin.path() / "screensharingd");
  ChildProcess daemon(bin.path() / "screensharingd", {"screensharingd", "300"});
  RemoteControlFinding seen = backend_.remote_control();
  EXPECT_TRUE(seen.checked);
  EXPECT_TRUE(seen.detected);
  EXPECT_THAT(seen.evidence,
              ElementsAre("screensharingd: running (pid " + std::to_string(daemon.pid()) +
                          "; it runs only while a screen-sharing client is "
                          "connected)"));

  daemon.stop();
  EXPECT_FALSE(backend_.remote_control().detected);
}

}  // namespace
}  // namespace vantorix
