// Windows kept out of screen capture, read through the in-memory Win32 fake: overlay, password
// manager and ordinary windows, windows that close or whose process ends while they are read,
// odd titles and a failing enumeration.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platforms/windows/windows_backend.h"
#include "support/captured_log.h"
#include "support/fake_win32_api.h"

namespace vantorix {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::FakeWin32Api;
using testing_support::logged_messages;

constexpr std::uint32_t kOverlayStyle =
    kWsExTopmost | kWsExLayered | kWsExTransparent | kWsExToolWindow;

FakeWin32Api::Window window(Win32Api::Handle hwnd, std::string title, std::uint32_t pid,
                            std::uint32_t affinity, std::uint32_t ex_style = 0) {
  FakeWin32Api::Window w;
  w.hwnd = hwnd;
  w.title = std::move(title);
  w.pid = pid;
  w.affinity = affinity;
  w.ex_style = ex_style;
  return w;
}

struct HiddenWindowScanTest : ::testing::Test {
  FakeWin32Api api;
  WindowsBackend backend{api, [] { return false; }};
};

TEST_F(HiddenWindowScanTest, OverlayPasswordManagerAndOrdinaryWindows) {
  api.processes = {
      {10, "chrome.exe"}, {11, "svchost-helper.exe"}, {12, "KeePassXC.exe"}, {13, "Signal.exe"}};
  api.windows = {
      window(1, "Exam - Chrome", 10, kWdaNone),
      window(2, "", 11, kWdaExcludeFromCapture, kOverlayStyle),
      window(3, "Passwords.kdbx - KeePassXC", 12, kWdaExcludeFromCapture),
      window(4, "Signal", 13, kWdaMonitor, kWsExAppWindow),
      window(5, "Chrome tooltip", 10, kWdaNone, kWsExTopmost | kWsExToolWindow),
  };
  HiddenWindowList list;
  EXPECT_THAT(logged_messages([&] { list = backend.hidden_windows(); }), IsEmpty());
  EXPECT_EQ(hidden_windows_record(list).dump(),
            R"({"supported":true,"windows":[)"
            R"({"process":"svchost-helper.exe","pid":11,"title":"","capture":"excluded",)"
            R"("topmost":true,"click_through":true,"in_taskbar":false,"overlay":true},)"
            R"({"process":"KeePassXC.exe","pid":12,"title":"Passwords.kdbx - KeePassXC",)"
            R"("capture":"excluded","topmost":false,"click_through":false,"in_taskbar":true,)"
            R"("overlay":false},)"
            R"({"process":"Signal.exe","pid":13,"title":"Signal","capture":"blank",)"
            R"("topmost":false,"click_through":false,"in_taskbar":true,"overlay":false}]})");
  // Ordinary windows cost no process lookup.
  EXPECT_EQ(api.image_name_lookups, 3);
}

TEST_F(HiddenWindowScanTest, WindowsThatGoWhileReadAreLeftOut) {
  api.processes = {{11, "overlay.exe"}, {12, "KeePassXC.exe"}};
  std::vector<FakeWin32Api::Window> windows = {
      window(1, "Closing", 11, kWdaExcludeFromCapture, kOverlayStyle),
      window(2, "Destroyed", 11, kWdaExcludeFromCapture, kOverlayStyle),
      window(3, "Invisible", 11, kWdaExcludeFromCapture, kOverlayStyle),
      window(4, "Process ended", 99, kWdaExcludeFromCapture, kOverlayStyle),
      window(5, "Owned panel", 11, kWdaExcludeFromCapture, kWsExTopmost),
      window(6, "Vault", 12, kWdaExcludeFromCapture),
  };
  windows[0].closes_after_affinity = true;
  windows[1].destroyed = true;
  windows[2].visible = false;
  windows[4].owner = 6;
  api.windows = windows;
  HiddenWindowList list;
  EXPECT_THAT(logged_messages([&] { list = backend.hidden_windows(); }), IsEmpty());
  ASSERT_EQ(list.windows.size(), 2u);
  EXPECT_EQ(list.windows[0].title, "Owned panel");
  EXPECT_TRUE(list.windows[0].overlay) << "an owned window is out of the taskbar";
  EXPECT_EQ(list.windows[1].title, "Vault");
}

TEST_F(HiddenWindowScanTest, AProcessTheAgentMayNotOpenIsNamedFromTheSnapshot) {
  // Not in `processes` for the image-name lookup, but in the snapshot.
  api.windows = {window(1, "Answers", 20, kWdaExcludeFromCapture, kOverlayStyle)};
  api.processes = {{20, "answers.exe"}};
  int snapshots = 0;
  struct DeniedImageNames : FakeWin32Api {
    int* snapshots;
    std::string process_image_name(std::uint32_t) override { throw Win32Error(5, "denied"); }
    void for_each_process(
        const std::function<void(std::uint32_t, const std::string&)>& visit) override {
      ++*snapshots;
      FakeWin32Api::for_each_process(visit);
    }
  } denied;
  denied.snapshots = &snapshots;
  denied.windows = api.windows;
  denied.windows.push_back(window(2, "Second", 20, kWdaMonitor));
  denied.processes = api.processes;
  WindowsBackend other(denied, [] { return false; });
  HiddenWindowList list = other.hidden_windows();
  ASSERT_EQ(list.windows.size(), 2u);
  EXPECT_EQ(list.windows[0].process, "answers.exe");
  EXPECT_EQ(list.windows[1].process, "answers.exe");
  EXPECT_EQ(snapshots, 1) << "one snapshot per scan";
}

TEST_F(HiddenWindowScanTest, OddTitlesAreKeptValidAndCut) {
  api.processes = {{11, "overlay.exe"}};
  // A lone surrogate as a careless conversion would leave it, and a 10,000-character title.
  api.windows = {window(1, "Answer \xED\xA0\x80 here", 11, kWdaExcludeFromCapture),
                 window(2, std::string(10000, 'A'), 11, kWdaExcludeFromCapture)};
  HiddenWindowList list = backend.hidden_windows();
  ASSERT_EQ(list.windows.size(), 2u);
  EXPECT_EQ(list.windows[0].title, "Answer \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD here");
  EXPECT_EQ(list.windows[1].title.size(), kMaxHiddenWindowTitle);
}

TEST_F(HiddenWindowScanTest, AFailingEnumerationWarnsOncePerEpisodeAndKeepsWhatItFound) {
  api.processes = {{11, "overlay.exe"}};
  api.windows = {window(1, "First", 11, kWdaExcludeFromCapture),
                 window(2, "Second", 11, kWdaExcludeFromCapture)};
  api.enum_error = FakeWin32Api::kAccessDenied;
  api.enum_fails_after = 1;
  std::vector<std::string> lines;
  for (int scan = 0; scan < 3; ++scan) {
    HiddenWindowList list;
    auto logged = logged_messages([&] { list = backend.hidden_windows(); });
    lines.insert(lines.end(), logged.begin(), logged.end());
    ASSERT_EQ(list.windows.size(), 1u);
    EXPECT_EQ(list.windows[0].title, "First");
  }
  EXPECT_THAT(lines,
              ElementsAre("  Warning: Hidden window check failed: [WinError 5] fake failure"));
  api.enum_error = 0;
  EXPECT_EQ(backend.hidden_windows().windows.size(), 2u);
  api.enum_error = FakeWin32Api::kAccessDenied;
  EXPECT_THAT(logged_messages([&] { backend.hidden_windows(); }), testing::SizeIs(1))
      << "a new episode after a success";
}

}  // namespace
}  // namespace vantorix
