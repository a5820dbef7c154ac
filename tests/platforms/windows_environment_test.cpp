// The Windows environment checks against the Win32 fake: cloned outputs from the display paths,
// the firmware strings and Windows Sandbox, the remote-session metrics, and what failures give.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platforms/windows/display_topology.h"
#include "platforms/windows/windows_backend.h"
#include "support/captured_log.h"
#include "support/fake_win32_api.h"

namespace vantorix {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::FakeWin32Api;
using testing_support::logged_messages;

using Monitor = Win32Api::MonitorInfo;
using Path = Win32Api::DisplayPath;

const std::string kBios = "HARDWARE\\DESCRIPTION\\System\\BIOS\\";

Monitor monitor(std::string device, std::int64_t left, std::int64_t top, std::int64_t right,
                std::int64_t bottom, bool primary = false) {
  return Monitor{std::move(device), left, top, right, bottom, primary};
}

// One active path: adapter LUID low part, source id, target id, the source's GDI name.
Path path(std::uint32_t adapter, std::uint32_t source, std::uint32_t target, std::string device) {
  return Path{adapter, 0, source, target, std::move(device)};
}

TEST(WindowsDisplayTopology, PathsSharingAnAdapterAndASourceAreOnePictureOnSeveralOutputs) {
  const Monitor laptop = monitor("\\\\.\\DISPLAY1", 0, 0, 1920, 1080, true);
  const Monitor left = monitor("\\\\.\\DISPLAY2", -2560, -360, 0, 1080);
  struct Case {
    const char* what;
    std::vector<Monitor> monitors;
    std::vector<Path> paths;
    std::vector<int> outputs;  // per monitor
  };
  const std::vector<Case> cases = {
      {"one monitor, one path", {laptop}, {path(7, 0, 100, "\\\\.\\DISPLAY1")}, {1}},
      {"duplicate: one source, two targets",
       {laptop},
       {path(7, 0, 100, "\\\\.\\DISPLAY1"), path(7, 0, 101, "\\\\.\\DISPLAY1")},
       {2}},
      {"extended: two sources",
       {laptop, left},
       {path(7, 0, 100, "\\\\.\\DISPLAY1"), path(7, 1, 101, "\\\\.\\DISPLAY2")},
       {1, 1}},
      {"the same source id on two adapters is two pictures",
       {laptop, left},
       {path(7, 0, 100, "\\\\.\\DISPLAY1"), path(9, 0, 200, "\\\\.\\DISPLAY2")},
       {1, 1}},
      {"the second monitor cloned to three targets, names matched without case",
       {laptop, left},
       {path(7, 0, 100, "\\\\.\\DISPLAY1"), path(7, 1, 101, "\\\\.\\display2"),
        path(7, 1, 102, "\\\\.\\display2"), path(7, 1, 103, "\\\\.\\display2")},
       {1, 3}},
      {"a target listed twice is one output",
       {laptop},
       {path(7, 0, 100, "\\\\.\\DISPLAY1"), path(7, 0, 100, "\\\\.\\DISPLAY1")},
       {1}},
      {"no paths: each monitor its own output", {laptop, left}, {}, {1, 1}},
      {"unnamed source, a single monitor: it is that one",
       {laptop},
       {path(7, 0, 100, ""), path(7, 0, 101, "")},
       {2}},
      {"unnamed sources, two monitors: not guessed",
       {laptop, left},
       {path(7, 0, 100, ""), path(7, 0, 101, "")},
       {1, 1}},
      {"a path to a monitor not listed changes nothing",
       {laptop},
       {path(7, 0, 100, "\\\\.\\DISPLAY1"), path(7, 4, 104, "\\\\.\\DISPLAY5"),
        path(7, 4, 105, "\\\\.\\DISPLAY5")},
       {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<MonitorEntry> entries = monitors_with_outputs(c.monitors, c.paths);
    ASSERT_EQ(entries.size(), c.outputs.size());
    for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].outputs, c.outputs[i]);
  }
}

TEST(WindowsDisplayTopology, MonitorsKeepTheirNameRectangleAndPrimaryFlag) {
  auto entries = monitors_with_outputs({monitor("\\\\.\\DISPLAY1", 0, 0, 1920, 1080, true),
                                        monitor("\\\\.\\DISPLAY2", -2560, -360, 0, 1080)},
                                       {});
  MonitorEntry first{"\\\\.\\DISPLAY1", 0, 0, 1920, 1080, true, 1, ""};
  MonitorEntry second{"\\\\.\\DISPLAY2", -2560, -360, 2560, 1440, false, 1, ""};
  EXPECT_THAT(entries, ElementsAre(first, second));
}

struct WindowsEnvironmentTest : ::testing::Test {
  FakeWin32Api api;
  WindowsBackend backend{api, [] { return false; }};

  void SetUp() override {
    // The warnings are one per episode across the process: end any episode left running.
    api.monitors = {monitor("\\\\.\\DISPLAY1", 0, 0, 1920, 1080, true)};
    api.machine_values[kBios + "SystemManufacturer"] = "Dell Inc.";
    (void)logged_messages([&] {
      backend.display_layout();
      backend.virtual_machine();
    });
  }
};

TEST_F(WindowsEnvironmentTest, ACloneSentToAProjectorIsTwoDisplaysAndMirrored) {
  api.monitors = {monitor("\\\\.\\DISPLAY1", 0, 0, 1920, 1080, true)};
  api.display_paths = {path(7, 0, 100, "\\\\.\\DISPLAY1"), path(7, 0, 101, "\\\\.\\DISPLAY1")};
  DisplayLayout layout = backend.display_layout();
  EXPECT_EQ(layout.source, "EnumDisplayMonitors");
  EXPECT_EQ(layout.count(), 2);
  EXPECT_TRUE(layout.mirrored());
  EXPECT_EQ(displays_record(layout).dump(),
            R"({"count":2,"mirrored":true,"monitors":[{"name":"\\\\.\\DISPLAY1","x":0,"y":0,)"
            R"("width":1920,"height":1080,"primary":true}],"source":"EnumDisplayMonitors"})");

  api.display_paths = {path(7, 0, 100, "\\\\.\\DISPLAY1")};
  layout = backend.display_layout();
  EXPECT_EQ(layout.count(), 1);
  EXPECT_FALSE(layout.mirrored());
}

TEST_F(WindowsEnvironmentTest, DisplayFailuresGiveNoneAndOneWarningPerEpisode) {
  std::vector<DisplayLayout> layouts;
  auto lines = logged_messages([&] {
    api.monitors_error = FakeWin32Api::kAccessDenied;
    layouts.push_back(backend.display_layout());
    api.monitors_error = 0;
    api.monitors.clear();  // no monitors at all (a service's desktop)
    layouts.push_back(backend.display_layout());
  });
  for (const DisplayLayout& l : layouts) {
    EXPECT_EQ(l.source, "none");
    EXPECT_EQ(l.count(), 0);
    EXPECT_THAT(l.monitors, IsEmpty());
  }
  EXPECT_THAT(lines, ElementsAre("  Warning: Display check failed: EnumDisplayMonitors: "
                                 "[WinError 5] fake failure"));

  // Back again: the episode ends; a failing path query then keeps the monitors, warns once.
  api.monitors = {monitor("\\\\.\\DISPLAY1", 0, 0, 1920, 1080, true)};
  lines = logged_messages([&] {
    EXPECT_EQ(backend.display_layout().source, "EnumDisplayMonitors");
    api.display_paths_error = FakeWin32Api::kAccessDenied;
    for (int i = 0; i < 2; ++i) {
      DisplayLayout l = backend.display_layout();
      EXPECT_EQ(l.source, "EnumDisplayMonitors");
      EXPECT_EQ(l.count(), 1);
    }
  });
  EXPECT_THAT(lines, ElementsAre("  Warning: Display check failed: QueryDisplayConfig: "
                                 "[WinError 5] fake failure"));
}

TEST_F(WindowsEnvironmentTest, ARefusedDisplayQueryKeepsTheLastAnswer) {
  api.monitors = {monitor("\\\\.\\DISPLAY1", 0, 0, 1920, 1080, true)};
  api.display_paths = {path(7, 0, 100, "\\\\.\\DISPLAY1"), path(7, 0, 101, "\\\\.\\DISPLAY1")};
  ASSERT_EQ(backend.display_layout().count(), 2);
  std::vector<DisplayLayout> layouts;
  auto lines = logged_messages([&] {
    // A UAC prompt or the lock screen: QueryDisplayConfig answers ERROR_ACCESS_DENIED, and the
    // monitors alone show one display where a projector duplicates it.
    api.display_paths_error = FakeWin32Api::kAccessDenied;
    layouts.push_back(backend.display_layout());
    layouts.push_back(backend.display_layout());
    api.display_paths_error = 0;
    api.display_paths = {path(7, 0, 100, "\\\\.\\DISPLAY1")};  // the projector unplugged
    layouts.push_back(backend.display_layout());
  });
  for (std::size_t i : {0u, 1u}) {
    EXPECT_EQ(layouts[i].count(), 2) << i;
    EXPECT_TRUE(layouts[i].mirrored()) << i;
  }
  EXPECT_EQ(layouts[2].count(), 1);
  EXPECT_THAT(lines, ElementsAre("  Warning: Display check failed: QueryDisplayConfig: "
                                 "[WinError 5] fake failure"));
}

TEST_F(WindowsEnvironmentTest, TheFirmwareStringsAreJudgedByTheRule) {
  struct Case {
    const char* what;
    std::string manufacturer, product, board, bios;
    bool detected;
    std::optional<std::string> vendor;
  };
  const std::vector<Case> cases = {
      {"Hyper-V guest", "Microsoft Corporation", "Virtual Machine", "Microsoft Corporation",
       "Microsoft Corporation", true, "Microsoft Hyper-V"},
      {"Surface laptop", "Microsoft Corporation", "Surface Laptop 5", "Microsoft Corporation",
       "Microsoft Corporation", false, std::nullopt},
      {"VMware", "VMware, Inc.", "VMware7,1", "Intel Corporation", "VMware, Inc.", true, "VMware"},
      {"VirtualBox", "innotek GmbH", "VirtualBox", "Oracle Corporation", "innotek GmbH", true,
       "VirtualBox"},
      {"self-built PC", "System manufacturer", "System Product Name", "ASUSTeK COMPUTER INC.",
       "American Megatrends Inc.", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    api.machine_values = {{kBios + "SystemManufacturer", c.manufacturer},
                          {kBios + "SystemProductName", c.product},
                          {kBios + "BaseBoardManufacturer", c.board},
                          {kBios + "BIOSVendor", c.bios}};
    VirtualMachineVerdict v = backend.virtual_machine();
    EXPECT_EQ(v.detected, c.detected);
    EXPECT_EQ(v.vendor, c.vendor);
    EXPECT_THAT(
        v.evidence,
        ElementsAre("SystemManufacturer: " + c.manufacturer, "SystemProductName: " + c.product,
                    "BaseBoardManufacturer: " + c.board, "BIOSVendor: " + c.bios));
  }
}

TEST_F(WindowsEnvironmentTest, WindowsSandboxIsNamedByTheAccountItsDesktopRunsAs) {
  api.machine_values = {{kBios + "SystemManufacturer", "Microsoft Corporation"},
                        {kBios + "SystemProductName", "Virtual Machine"}};
  api.user = "WDAGUtilityAccount";
  VirtualMachineVerdict v = backend.virtual_machine();
  EXPECT_TRUE(v.detected);
  EXPECT_EQ(v.vendor, "Windows Sandbox");
  EXPECT_THAT(v.evidence,
              ElementsAre("SystemManufacturer: Microsoft Corporation",
                          "SystemProductName: Virtual Machine", "user name: WDAGUtilityAccount"));

  // Even with no firmware string read, the account alone says so.
  api.machine_values.clear();
  api.user = "wdagutilityaccount";
  (void)logged_messages([&] { v = backend.virtual_machine(); });
  EXPECT_TRUE(v.detected);
  EXPECT_EQ(v.vendor, "Windows Sandbox");

  // Anyone else's name is neither a verdict nor evidence.
  api.machine_values = {{kBios + "SystemManufacturer", "LENOVO"}};
  for (const char* user : {"student", "WDAGUtilityAccount2", "Administrator"}) {
    api.user = user;
    v = backend.virtual_machine();
    EXPECT_FALSE(v.detected) << user;
    EXPECT_THAT(v.evidence, ElementsAre("SystemManufacturer: LENOVO")) << user;
  }
}

TEST_F(WindowsEnvironmentTest, UnreadableFirmwareGivesNoEvidenceAndOneWarning) {
  VirtualMachineVerdict first, second;
  auto lines = logged_messages([&] {
    api.machine_error = FakeWin32Api::kAccessDenied;
    first = backend.virtual_machine();
    api.machine_error = 0;
    api.machine_values.clear();  // the key or its values missing
    second = backend.virtual_machine();
  });
  for (const VirtualMachineVerdict& v : {first, second}) {
    EXPECT_FALSE(v.detected);
    EXPECT_EQ(v.vendor, std::nullopt);
    EXPECT_THAT(v.evidence, IsEmpty());
  }
  EXPECT_THAT(lines, ElementsAre("  Warning: Virtual machine check failed: BIOSVendor: "
                                 "[WinError 5] fake failure"));
}

TEST_F(WindowsEnvironmentTest, RemoteSessionsAndRemoteControlComeFromTheSystemMetrics) {
  struct Case {
    int session, control;
    bool detected;
    std::vector<std::string> evidence;
  };
  const std::vector<Case> cases = {
      {0, 0, false, {}},
      {1, 0, true, {"GetSystemMetrics(SM_REMOTESESSION): 1"}},
      {0, 1, true, {"GetSystemMetrics(SM_REMOTECONTROL): 1"}},
      {1,
       2,
       true,
       {"GetSystemMetrics(SM_REMOTESESSION): 1", "GetSystemMetrics(SM_REMOTECONTROL): 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.session) + "/" + std::to_string(c.control));
    api.metrics = {{Win32Api::kRemoteSession, c.session}, {Win32Api::kRemoteControl, c.control}};
    RemoteControlFinding f = backend.remote_control();
    EXPECT_TRUE(f.checked);
    EXPECT_EQ(f.detected, c.detected);
    EXPECT_EQ(f.evidence, c.evidence);
  }
}

// Microsoft's way of telling a Remote Desktop session: the metric, else this session compared
// with the console's; a RemoteFX vGPU session reads local by the metric alone.
TEST_F(WindowsEnvironmentTest, ASessionOtherThanTheConsolesIsRemote) {
  const std::string kGlass = "SYSTEM\\CurrentControlSet\\Control\\Terminal Server\\GlassSessionId";
  struct Case {
    const char* what;
    int remote_session_metric;
    std::optional<std::uint32_t> glass;
    std::uint32_t session;
    bool detected;
    std::vector<std::string> evidence;
  };
  const std::vector<Case> cases = {
      {"the console session", 0, 1, 1, false, {}},
      {"RemoteFX vGPU: the metric reads local",
       0,
       1,
       2,
       true,
       {"session 2 is not the console's (GlassSessionId 1): a Remote Desktop session"}},
      {"an older system without the value", 0, std::nullopt, 2, false, {}},
      {"the metric says so: no second look",
       1,
       1,
       2,
       true,
       {"GetSystemMetrics(SM_REMOTESESSION): 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    api.metrics = {{Win32Api::kRemoteSession, c.remote_session_metric}};
    api.machine_dwords.clear();
    if (c.glass) api.machine_dwords[kGlass] = *c.glass;
    api.session_id = c.session;
    RemoteControlFinding f = backend.remote_control();
    EXPECT_EQ(f.detected, c.detected);
    EXPECT_EQ(f.evidence, c.evidence);
  }
  api.metrics.clear();
  api.machine_error = FakeWin32Api::kAccessDenied;
  RemoteControlFinding f = backend.remote_control();
  EXPECT_FALSE(f.detected);
  EXPECT_THAT(f.evidence, ElementsAre("GlassSessionId could not be compared: [WinError 5] fake "
                                      "failure"));
}

}  // namespace
}  // namespace vantorix
