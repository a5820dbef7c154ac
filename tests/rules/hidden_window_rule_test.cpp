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

// What a listed window should say: capture, topmost, click_through, in_taskbar, overlay.
struct Verdict {
  const char* capture;
  bool topmost, click_through, in_taskbar, overlay;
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
}

}  // namespace
}  // namespace vantorix
