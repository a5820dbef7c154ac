// Windows kept out of screen capture on macOS: the window-list script's text against Apple's
// documented keys, its output read into windows, and the back-end against a stand-in osascript.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>

#include "platforms/macos/hidden_window_script.h"
#include "platforms/macos/macos_backend.h"
#include "platforms/process_runner.h"
#include "support/captured_log.h"
#include "support/fake_programs.h"
#include "support/macos_stand_ins.h"

namespace vantorix {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing_support::FakePrograms;
using testing_support::logged_messages;
using testing_support::MacosStandIns;
using testing_support::UsePathOnly;

// Apple's CoreGraphics reference: "Required Window List Keys" and "Optional Window List Keys".
const std::set<std::string> kAppleWindowKeys = {"kCGWindowNumber",
                                                "kCGWindowStoreType",
                                                "kCGWindowLayer",
                                                "kCGWindowBounds",
                                                "kCGWindowSharingState",
                                                "kCGWindowAlpha",
                                                "kCGWindowOwnerPID",
                                                "kCGWindowMemoryUsage",
                                                "kCGWindowWorkspace",
                                                "kCGWindowOwnerName",
                                                "kCGWindowName",
                                                "kCGWindowIsOnscreen",
                                                "kCGWindowBackingLocationVideoMemory"};

TEST(MacosHiddenWindowScript, NamesExactlyTheDocumentedKeysItReads) {
  const std::string script(kHiddenWindowScript);
  std::set<std::string> named;
  const std::regex key("kCGWindow[A-Za-z]+");
  for (auto it = std::sregex_iterator(script.begin(), script.end(), key);
       it != std::sregex_iterator(); ++it) {
    named.insert(it->str());
  }
  const std::set<std::string> read(kHiddenWindowScriptKeys.begin(), kHiddenWindowScriptKeys.end());
  EXPECT_EQ(named, read);
  for (const std::string& k : named) EXPECT_EQ(kAppleWindowKeys.count(k), 1u) << k;
  // On-screen windows only (kCGWindowListOptionOnScreenOnly is 1), relative to no window.
  EXPECT_THAT(script, HasSubstr("$.CGWindowListCopyWindowInfo(1, 0)"));
  // Only windows whose sharing state is none (kCGWindowSharingNone, 0) are printed.
  EXPECT_THAT(script, HasSubstr("number(w.kCGWindowSharingState, 1) !== 0) return;"));
  EXPECT_THAT(script, HasSubstr("ObjC.import('CoreGraphics');"));
}

TEST(MacosHiddenWindowScript, ReadsItsOutput) {
  const std::vector<MacosWindowFacts> windows = parse_hidden_window_script_output(
      R"([{"kCGWindowNumber":812,"kCGWindowOwnerPID":4242,"kCGWindowOwnerName":"Helper",)"
      R"("kCGWindowName":"","kCGWindowSharingState":0,"kCGWindowLayer":3,)"
      R"("kCGWindowAlpha":0.9,"dock":false},)"
      R"({"kCGWindowNumber":90,"kCGWindowOwnerPID":77,"kCGWindowOwnerName":"KeePassXC",)"
      R"("kCGWindowSharingState":0,"kCGWindowLayer":0,"kCGWindowAlpha":1,"dock":true}])");
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].id, 812);
  EXPECT_EQ(windows[0].pid, 4242);
  EXPECT_EQ(windows[0].process, "Helper");
  EXPECT_EQ(windows[0].layer, 3);
  EXPECT_DOUBLE_EQ(windows[0].alpha, 0.9);
  EXPECT_FALSE(windows[0].in_dock);
  EXPECT_EQ(windows[1].title, "") << "no name without the screen-recording permission";
  EXPECT_TRUE(windows[1].in_dock);
  EXPECT_THAT(parse_hidden_window_script_output("[]"), IsEmpty());
}

TEST(MacosHiddenWindowScript, OutputThatIsNotOursIsRefused) {
  for (const char* printed : {
           "",
           "execution error: Error: ReferenceError: Can't find variable: $ (-2700)",
           R"({"kCGWindowNumber":1})",
           R"([1])",
           R"([{"kCGWindowOwnerPID":1,"kCGWindowSharingState":0,"kCGWindowLayer":0,)"
           R"("kCGWindowAlpha":1,"dock":false}])",  // no window number
           R"([{"kCGWindowNumber":"1","kCGWindowOwnerPID":1,"kCGWindowSharingState":0,)"
           R"("kCGWindowLayer":0,"kCGWindowAlpha":1,"dock":false}])",  // a number as text
           R"([{"kCGWindowNumber":1,"kCGWindowOwnerPID":1,"kCGWindowSharingState":0,)"
           R"("kCGWindowLayer":1e300,"kCGWindowAlpha":1,"dock":false}])",
           R"([{"kCGWindowNumber":1,"kCGWindowOwnerPID":1,"kCGWindowSharingState":0,)"
           R"("kCGWindowLayer":0,"kCGWindowAlpha":1,"dock":false,"kCGWindowName":["x"]}])",
           R"([{"kCGWindowNumber":1,"kCGWindowOwnerPID":1,"kCGWindowSharingState":0,)"
           R"("kCGWindowLayer":0,"kCGWindowAlpha":1,"dock":"yes"}])",
           R"([[[[[[1]]]]]])",
       }) {
    SCOPED_TRACE(printed);
    EXPECT_THROW(parse_hidden_window_script_output(printed), std::runtime_error);
  }
}

// The script's own logic run by node against stand-ins for the Objective-C bridge: what
// CGWindowListCopyWindowInfo and NSRunningApplication answer on a Mac, as the bridge unwraps it.
TEST(MacosHiddenWindowScript, ItsLogicFiltersCleansAndAsksTheDock) {
  if (!testing_support::find_on_path("node")) GTEST_SKIP() << "node is not installed";
  const std::string harness = R"js(
var windows = [
  {kCGWindowNumber: 812, kCGWindowOwnerPID: 4242, kCGWindowOwnerName: 'Helper',
   kCGWindowName: 'Ans\uD800wer', kCGWindowSharingState: 0, kCGWindowLayer: 3,
   kCGWindowAlpha: 0.85},
  {kCGWindowNumber: 90, kCGWindowOwnerPID: 77, kCGWindowOwnerName: 'KeePassXC',
   kCGWindowSharingState: 0, kCGWindowLayer: 0, kCGWindowAlpha: 1},
  {kCGWindowNumber: 91, kCGWindowOwnerPID: 78, kCGWindowOwnerName: 'Safari',
   kCGWindowName: 'Exam', kCGWindowSharingState: 1, kCGWindowLayer: 0, kCGWindowAlpha: 1},
  {kCGWindowNumber: 5, kCGWindowOwnerPID: 300, kCGWindowOwnerName: 'Window Server',
   kCGWindowName: 'x'.repeat(600), kCGWindowSharingState: 0, kCGWindowLayer: 25,
   kCGWindowAlpha: 1}];
var policies = {4242: 2, 77: 0, 78: 0};
var ObjC = {import: function () {}, castRefToObject: function (r) { return r; },
            deepUnwrap: function (o) { return o; }};
var $ = {
  CGWindowListCopyWindowInfo: function (option, relativeTo) {
    if (option !== 1 || relativeTo !== 0) throw new Error('unexpected options');
    return windows;
  },
  NSRunningApplication: {runningApplicationWithProcessIdentifier: function (pid) {
    var policy = policies[pid];
    return {isNil: function () { return policy === undefined; }, activationPolicy: policy};
  }}};
)js" + std::string(kHiddenWindowScript) +
                              "\nprocess.stdout.write(run());\n";
  RunResult r = run_program({"node", "-e", harness}, std::chrono::seconds(30));
  ASSERT_TRUE(r.ok()) << r.error << r.output;
  const std::vector<MacosWindowFacts> w = parse_hidden_window_script_output(r.output);
  ASSERT_EQ(w.size(), 3u) << r.output;
  EXPECT_EQ(w[0].title, "Ans\xEF\xBF\xBDwer");
  EXPECT_EQ(w[0].layer, 3);
  EXPECT_DOUBLE_EQ(w[0].alpha, 0.85);
  EXPECT_FALSE(w[0].in_dock) << "an application without a Dock icon";
  EXPECT_EQ(w[1].process, "KeePassXC");
  EXPECT_EQ(w[1].title, "");
  EXPECT_TRUE(w[1].in_dock);
  EXPECT_EQ(w[2].title, std::string(512, 'x'));
  EXPECT_FALSE(w[2].in_dock) << "a process that is no application";
}

class MacosHiddenWindowTest : public ::testing::Test {
 protected:
  FakePrograms fakes_;
  MacosStandIns mac_{fakes_};
  UsePathOnly path_{fakes_};
  MacosBackend backend_;
};

TEST_F(MacosHiddenWindowTest, OverlayAndPasswordManagerThroughTheStandIn) {
  // What the script prints for a floating see-through helper without a Dock icon, KeePassXC's
  // ordinary window and a window shared as usual (which the real script never prints).
  mac_.set_hidden_windows(
      R"([{"kCGWindowNumber":812,"kCGWindowOwnerPID":4242,"kCGWindowOwnerName":"Helper",)"
      R"("kCGWindowName":"Answers","kCGWindowSharingState":0,"kCGWindowLayer":3,)"
      R"("kCGWindowAlpha":0.85,"dock":false},)"
      R"({"kCGWindowNumber":90,"kCGWindowOwnerPID":77,"kCGWindowOwnerName":"KeePassXC",)"
      R"("kCGWindowName":"Passwords","kCGWindowSharingState":0,"kCGWindowLayer":0,)"
      R"("kCGWindowAlpha":1,"dock":true},)"
      R"({"kCGWindowNumber":91,"kCGWindowOwnerPID":78,"kCGWindowOwnerName":"Safari",)"
      R"("kCGWindowName":"Exam","kCGWindowSharingState":1,"kCGWindowLayer":0,)"
      R"("kCGWindowAlpha":1,"dock":true}])"
      "\n");
  HiddenWindowList list;
  EXPECT_THAT(logged_messages([&] { list = backend_.hidden_windows(); }), IsEmpty());
  EXPECT_EQ(hidden_windows_record(list).dump(),
            R"({"supported":true,"windows":[)"
            R"({"process":"Helper","pid":4242,"title":"Answers","capture":"none","topmost":true,)"
            R"("click_through":true,"in_taskbar":false,"overlay":true},)"
            R"({"process":"KeePassXC","pid":77,"title":"Passwords","capture":"none",)"
            R"("topmost":false,"click_through":false,"in_taskbar":true,"overlay":false}]})");
  EXPECT_EQ(mac_.osascript_calls(), "hidden\n");
}

TEST_F(MacosHiddenWindowTest, AFailingScriptIsUnsupportedWithOneWarningPerEpisode) {
  mac_.set_hidden_windows("[]");
  EXPECT_TRUE(backend_.hidden_windows().supported);
  mac_.set_hidden_windows("", 1);
  std::vector<std::string> log = logged_messages([&] {
    for (int i = 0; i < 3; ++i) {
      HiddenWindowList list = backend_.hidden_windows();
      EXPECT_FALSE(list.supported);
      EXPECT_THAT(list.windows, IsEmpty());
    }
  });
  EXPECT_THAT(log,
              ElementsAre("  Warning: Hidden window check failed: osascript exited with status 1"));
  mac_.set_hidden_windows("[]");
  EXPECT_THAT(logged_messages([&] { EXPECT_TRUE(backend_.hidden_windows().supported); }),
              IsEmpty());
  mac_.set_hidden_windows("[{\"kCGWindowNumber\":");
  log = logged_messages([&] {
    EXPECT_FALSE(backend_.hidden_windows().supported);
    EXPECT_FALSE(backend_.hidden_windows().supported);
  });
  ASSERT_EQ(log.size(), 1u);
  EXPECT_THAT(log[0], HasSubstr("Hidden window check failed: osascript printed an unreadable"));
}

}  // namespace
}  // namespace vantorix
