// Windows hidden from screen capture: which are listed, and which of those are overlays made to
// be seen by the student alone.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "rules/hidden_window_rule.h"

namespace vantorix {
namespace {

constexpr std::uint32_t kClickThrough = kWsExLayered | kWsExTransparent;

// What a listed window should say: capture, topmost, click_through, in_taskbar, overlay, known.
struct Verdict {
  const char* capture;
  bool topmost, click_through, in_taskbar, overlay;
  const char* known = "";
};

TEST(HiddenWindowRule, WindowsCases) {
  struct Case {
    const char* what;
    WindowsWindowFacts facts;
    std::optional<Verdict> verdict;  // nothing: not listed
  };
  const std::uint32_t undetectable = kWsExTopmost | kClickThrough | kWsExToolWindow;
  const std::vector<Case> cases = {
      {"an \"undetectable\" overlay: excluded, topmost, click-through tool window",
       {1, "helper.exe", 10, "", kWdaExcludeFromCapture, undetectable, false},
       Verdict{"excluded", true, true, false, true}},
      {"KeePassXC hides its ordinary window",
       {2, "KeePassXC.exe", 11, "Passwords.kdbx - KeePassXC", kWdaExcludeFromCapture, 0, false},
       Verdict{"excluded", false, false, true, false}},
      {"Signal hides its ordinary window",
       {3, "Signal.exe", 12, "Signal", kWdaExcludeFromCapture, kWsExAppWindow, false},
       Verdict{"excluded", false, false, true, false}},
      {"Bitwarden hides its ordinary window",
       {4, "Bitwarden.exe", 13, "Bitwarden", kWdaExcludeFromCapture, 0, false},
       Verdict{"excluded", false, false, true, false}},
      {"a window that shows black in captures (WDA_MONITOR)",
       {5, "player.exe", 14, "Protected video", kWdaMonitor, 0, false},
       Verdict{"blank", false, false, true, false}},
      {"an ordinary window, even a topmost tool window",
       {6, "notepad.exe", 15, "notes.txt", kWdaNone, kWsExTopmost | kWsExToolWindow, false},
       std::nullopt},
      {"topmost and excluded, but in the taskbar and taking clicks",
       {7, "pinned.exe", 16, "Always on top", kWdaExcludeFromCapture, kWsExTopmost, false},
       Verdict{"excluded", true, false, true, false}},
      {"topmost, excluded and click-through, but forced into the taskbar",
       {8, "hud.exe", 17, "HUD", kWdaExcludeFromCapture, undetectable | kWsExAppWindow, false},
       Verdict{"excluded", true, true, true, true}},
      {"topmost, excluded, never activates: out of the taskbar",
       {9, "answers.exe", 18, "A", kWdaExcludeFromCapture, kWsExTopmost | kWsExNoActivate, false},
       Verdict{"excluded", true, false, false, true}},
      {"topmost, excluded, owned by another window: out of the taskbar",
       {10, "answers.exe", 18, "A", kWdaExcludeFromCapture, kWsExTopmost, true},
       Verdict{"excluded", true, false, false, true}},
      {"layered without WS_EX_TRANSPARENT takes clicks",
       {11, "fade.exe", 19, "Fading", kWdaExcludeFromCapture, kWsExTopmost | kWsExLayered, false},
       Verdict{"excluded", true, false, true, false}},
      {"an unknown affinity is not listed",
       {12, "odd.exe", 20, "Odd", 0x10, undetectable, false},
       std::nullopt},
      // Sharing toolbars: kept out of what they share, topmost tool windows; named, no overlay.
      {"Zoom's toolbar while sharing",
       {13, "Zoom.exe", 21, "", kWdaExcludeFromCapture, kWsExTopmost | kWsExToolWindow, true},
       Verdict{"excluded", true, false, false, false, "Zoom sharing toolbar"}},
      {"Teams' sharing control bar",
       {14, "ms-teams.exe", 22, "Sharing control bar", kWdaExcludeFromCapture,
        kWsExTopmost | kWsExToolWindow | kWsExNoActivate, false},
       Verdict{"excluded", true, false, false, false, "Microsoft Teams sharing toolbar"}},
      {"Webex's sharing toolbar",
       {15, "CiscoCollabHost.exe", 23, "", kWdaExcludeFromCapture, undetectable, false},
       Verdict{"excluded", true, true, false, false, "Webex sharing toolbar"}},
      {"Meet in Chrome: the \"is sharing your screen\" bar",
       {16, "chrome.exe", 24, "meet.google.com is sharing your screen.", kWdaExcludeFromCapture,
        kWsExTopmost | kWsExToolWindow, true},
       Verdict{"excluded", true, false, false, false, "Google Meet sharing bar"}},
      {"another site's sharing bar in Edge",
       {17, "msedge.exe", 25, "whereby.com is sharing a window.", kWdaExcludeFromCapture,
        kWsExTopmost | kWsExToolWindow, true},
       Verdict{"excluded", true, false, false, false, "browser screen-sharing bar"}},
      {"a browser window with another title is no sharing bar",
       {18, "chrome.exe", 24, "Answers", kWdaExcludeFromCapture, kWsExTopmost | kWsExToolWindow,
        true},
       Verdict{"excluded", true, false, false, true}},
      {"the sharing bar's title on another program is no sharing bar",
       {19, "helper.exe", 26, "meet.google.com is sharing your screen.", kWdaExcludeFromCapture,
        undetectable, false},
       Verdict{"excluded", true, true, false, true}},
      // Password managers: the main window is ordinary; the auto-type pop-up floats, owned.
      {"KeePassXC's auto-type dialog",
       {20, "KeePassXC.exe", 11, "Auto-Type - KeePassXC", kWdaExcludeFromCapture, kWsExTopmost,
        true},
       Verdict{"excluded", true, false, false, false, "KeePassXC auto-type dialog"}},
      {"KeePassXC's unlock dialog, owned by its main window",
       {21, "KeePassXC.exe", 11, "Unlock Database - KeePassXC", kWdaExcludeFromCapture, 0, true},
       Verdict{"excluded", false, false, false, false}},
      {"Bitwarden's main window (Electron content protection)",
       {22, "Bitwarden.exe", 13, "Bitwarden", kWdaExcludeFromCapture, kWsExAppWindow, false},
       Verdict{"excluded", false, false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<HiddenWindow> w = judge_windows_window(c.facts);
    ASSERT_EQ(w.has_value(), c.verdict.has_value());
    if (!w) continue;
    EXPECT_EQ(w->id, c.facts.id);
    EXPECT_EQ(w->process, c.facts.process);
    EXPECT_EQ(w->pid, c.facts.pid);
    EXPECT_EQ(w->title, c.facts.title);
    EXPECT_EQ(w->capture, c.verdict->capture);
    EXPECT_EQ(w->topmost, c.verdict->topmost);
    EXPECT_EQ(w->click_through, c.verdict->click_through);
    EXPECT_EQ(w->in_taskbar, c.verdict->in_taskbar);
    EXPECT_EQ(w->overlay, c.verdict->overlay);
    EXPECT_EQ(w->known, c.verdict->known);
  }
}

TEST(HiddenWindowRule, MacosCases) {
  struct Case {
    const char* what;
    MacosWindowFacts facts;
    std::optional<Verdict> verdict;
  };
  const std::vector<Case> cases = {
      {"a floating, see-through window of an app without a Dock icon",
       {1, "Helper", 10, "", 0, 3, 0.85, false},
       Verdict{"none", true, true, false, true}},
      {"a floating window at full opacity, no Dock icon",
       {2, "Helper", 10, "Answers", 0, 3, 1.0, false},
       Verdict{"none", true, false, false, true}},
      {"KeePassXC hides its ordinary window",
       {3, "KeePassXC", 11, "Passwords", 0, 0, 1.0, true},
       Verdict{"none", false, false, true, false}},
      {"Signal hides its ordinary window",
       {4, "Signal", 12, "Signal", 0, 0, 1.0, true},
       Verdict{"none", false, false, true, false}},
      {"a floating window of a Dock app, opaque",
       {5, "Stickies", 13, "Note", 0, 3, 1.0, true},
       Verdict{"none", true, false, true, false}},
      {"an ordinary shared window", {6, "Safari", 14, "Exam", 1, 0, 1.0, true}, std::nullopt},
      {"a floating window shared read-write",
       {7, "Helper", 10, "x", 2, 25, 0.5, false},
       std::nullopt},
      // The system's own windows. Without the Screen Recording permission titles are empty and
      // only the owner's name is left, so these rows go by the owner.
      {"Window Server at the status level (layer 25)",
       {8, "Window Server", 100, "", 0, 25, 1.0, false},
       Verdict{"none", true, false, false, false, "macOS menu bar status items"}},
      {"Window Server at another level is not named",
       {9, "Window Server", 100, "", 0, 101, 0.9, false},
       Verdict{"none", true, true, false, true}},
      {"the Dock",
       {10, "Dock", 101, "", 0, 20, 1.0, false},
       Verdict{"none", true, false, false, false, "macOS Dock"}},
      {"Control Center",
       {11, "Control Center", 102, "", 0, 25, 1.0, false},
       Verdict{"none", true, false, false, false, "macOS Control Center"}},
      {"Notification Center",
       {12, "Notification Center", 103, "", 0, 23, 1.0, false},
       Verdict{"none", true, false, false, false, "macOS Notification Center"}},
      {"the screen-recording indicator",
       {13, "screencaptureui", 104, "", 0, 25, 1.0, false},
       Verdict{"none", true, false, false, false, "macOS screen-recording indicator"}},
      {"Zoom's toolbar while sharing",
       {14, "zoom.us", 105, "", 0, 3, 1.0, true},
       Verdict{"none", true, false, true, false, "Zoom sharing toolbar"}},
      {"Teams' sharing control bar",
       {15, "Microsoft Teams", 106, "", 0, 3, 1.0, true},
       Verdict{"none", true, false, true, false, "Microsoft Teams sharing toolbar"}},
      {"Webex's sharing toolbar",
       {16, "Webex", 107, "", 0, 3, 0.95, true},
       Verdict{"none", true, true, true, false, "Webex sharing toolbar"}},
      {"Meet in Chrome: the sharing bar (titles allowed)",
       {17, "Google Chrome", 108, "meet.google.com is sharing your screen.", 0, 3, 1.0, true},
       Verdict{"none", true, false, true, false, "Google Meet sharing bar"}},
      {"KeePassXC's auto-type dialog",
       {18, "KeePassXC", 11, "Auto-Type - KeePassXC", 0, 3, 1.0, true},
       Verdict{"none", true, false, true, false, "KeePassXC auto-type dialog"}},
      {"Bitwarden's main window (Electron content protection)",
       {19, "Bitwarden", 109, "Bitwarden", 0, 0, 1.0, true},
       Verdict{"none", false, false, true, false}},
      {"an overlay without a Dock icon, its title hidden for want of the permission",
       {20, "Helper", 110, "", 0, 3, 0.8, false},
       Verdict{"none", true, true, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<HiddenWindow> w = judge_macos_window(c.facts);
    ASSERT_EQ(w.has_value(), c.verdict.has_value());
    if (!w) continue;
    EXPECT_EQ(w->process, c.facts.process);
    EXPECT_EQ(w->title, c.facts.title);
    EXPECT_EQ(w->capture, c.verdict->capture);
    EXPECT_EQ(w->topmost, c.verdict->topmost);
    EXPECT_EQ(w->click_through, c.verdict->click_through);
    EXPECT_EQ(w->in_taskbar, c.verdict->in_taskbar);
    EXPECT_EQ(w->overlay, c.verdict->overlay);
    EXPECT_EQ(w->known, c.verdict->known);
  }
}

TEST(HiddenWindowRule, TitlesAreMadeValidAndCut) {
  WindowsWindowFacts facts{1, "bad\xff.exe", 2, std::string(10000, 'x'), kWdaMonitor, 0, false};
  std::optional<HiddenWindow> w = judge_windows_window(facts);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->title, std::string(kMaxHiddenWindowTitle, 'x'));
  EXPECT_EQ(w->process, "bad\xEF\xBF\xBD.exe");
  // Cut between code points, never inside one.
  std::string wide;
  for (int i = 0; i < 300; ++i) wide += "\xE2\x82\xAC";  // €
  facts.title = wide;
  w = judge_windows_window(facts);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->title, wide.substr(0, 3 * kMaxHiddenWindowTitle));
  EXPECT_EQ(hidden_window_label(*w), "bad\xEF\xBF\xBD.exe (" + wide.substr(0, 3 * 40) + ")");
}

TEST(HiddenWindowRule, OverlaysComeFirstAndTheListIsBounded) {
  std::vector<HiddenWindow> windows;
  for (int i = 0; i < 60; ++i) {
    HiddenWindow w;
    w.id = i;
    w.overlay = i == 55 || i == 58;
    windows.push_back(w);
  }
  order_hidden_windows(windows);
  ASSERT_EQ(windows.size(), kMaxHiddenWindows);
  EXPECT_EQ(windows[0].id, 55);
  EXPECT_EQ(windows[1].id, 58);
  EXPECT_EQ(windows[2].id, 0);
  EXPECT_EQ(windows.back().id, 47);
}

TEST(HiddenWindowRule, RecordMembersInOrder) {
  HiddenWindowList list;
  list.supported = true;
  list.windows.push_back(*judge_windows_window(
      {1, "helper.exe", 10, "Ans", kWdaExcludeFromCapture, kWsExTopmost | kWsExToolWindow, false}));
  EXPECT_EQ(hidden_windows_record(list).dump(),
            R"({"supported":true,"windows":[{"process":"helper.exe","pid":10,"title":"Ans",)"
            R"("capture":"excluded","topmost":true,"click_through":false,"in_taskbar":false,)"
            R"("overlay":true}]})");
  EXPECT_EQ(hidden_windows_record(HiddenWindowList{}).dump(),
            R"({"supported":false,"windows":[]})");
  // A known window says what it is, after `overlay`.
  list.windows = {*judge_windows_window(
      {2, "Zoom.exe", 11, "", kWdaExcludeFromCapture, kWsExTopmost | kWsExToolWindow, false})};
  EXPECT_EQ(hidden_windows_record(list).dump(),
            R"({"supported":true,"windows":[{"process":"Zoom.exe","pid":11,"title":"",)"
            R"("capture":"excluded","topmost":true,"click_through":false,"in_taskbar":false,)"
            R"("overlay":false,"known":"Zoom sharing toolbar"}]})");
  EXPECT_EQ(hidden_window_label(list.windows[0]), "Zoom sharing toolbar (Zoom.exe)");
}

TEST(HiddenWindowRule, LabelsCannotForgeALogLine) {
  WindowsWindowFacts facts{
      1, "x.exe", 2, "t\n[2026-12-18 10:00:00] \xE2\x9C\x85 CLEAN", kWdaMonitor, 0, false};
  const std::string label = hidden_window_label(*judge_windows_window(facts));
  EXPECT_EQ(label.find('\n'), std::string::npos) << label;
  EXPECT_EQ(label, "x.exe (t\\x0a[2026-12-18 10:00:00] \xE2\x9C\x85 CLEAN)");
}

}  // namespace
}  // namespace vantorix
