#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/target_system.h"

namespace vantorix {

// What Windows says about one visible top-level window.
struct WindowsWindowFacts {
  std::int64_t id = 0;  // the window's handle
  std::string process;
  std::int64_t pid = 0;
  std::string title;
  std::uint32_t display_affinity = 0;  // GetWindowDisplayAffinity
  std::uint32_t ex_style = 0;          // GetWindowLongPtrW(GWL_EXSTYLE)
  bool owned = false;                  // GetWindow(GW_OWNER) names a window
};

// Display affinities and extended window styles, as the system defines them.
inline constexpr std::uint32_t kWdaNone = 0x00;
inline constexpr std::uint32_t kWdaMonitor = 0x01;
inline constexpr std::uint32_t kWdaExcludeFromCapture = 0x11;
inline constexpr std::uint32_t kWsExTopmost = 0x00000008;
inline constexpr std::uint32_t kWsExTransparent = 0x00000020;
inline constexpr std::uint32_t kWsExToolWindow = 0x00000080;
inline constexpr std::uint32_t kWsExAppWindow = 0x00040000;
inline constexpr std::uint32_t kWsExLayered = 0x00080000;
inline constexpr std::uint32_t kWsExNoActivate = 0x08000000;

// What the macOS window list says about one on-screen window.
struct MacosWindowFacts {
  std::int64_t id = 0;  // kCGWindowNumber
  std::string process;  // kCGWindowOwnerName
  std::int64_t pid = 0;
  std::string title;
  int sharing_state = 1;   // kCGWindowSharingState: 0 none, 1 read-only, 2 read-write
  std::int64_t layer = 0;  // kCGWindowLayer: 0 is the normal level
  double alpha = 1.0;      // kCGWindowAlpha
  bool in_dock = false;    // its application shows a Dock icon (a regular activation policy)
};

// One window that screen capture does not see as the student does.
struct HiddenWindow {
  std::int64_t id = 0;  // tells windows apart within a session; never sent
  std::string process;
  std::int64_t pid = 0;
  std::string title;    // cut to kMaxHiddenWindowTitle code points
  std::string capture;  // "excluded", "blank" (Windows) or "none" (macOS)
  bool topmost = false;
  bool click_through = false;
  bool in_taskbar = false;
  bool overlay = false;
  std::string known;  // what a known window is (a sharing toolbar, the Dock); empty for others
};

// The windows hidden from capture on this desktop; `supported` false where the system has no
// such attribute or the list could not be read.
struct HiddenWindowList {
  bool supported = false;
  std::vector<HiddenWindow> windows;
};

inline constexpr std::size_t kMaxHiddenWindowTitle = 200;
inline constexpr std::size_t kMaxHiddenWindows = 50;

// Hidden from capture, kept above other windows, and either letting clicks through or kept out of
// the taskbar: a window made to be seen by the student alone. An ordinary window that a password
// manager or messenger hides from capture is none.
bool is_overlay(bool hidden, bool topmost, bool click_through, bool in_taskbar);

// Whether Windows shows a visible top-level window in the taskbar: WS_EX_APPWINDOW always;
// otherwise not for a tool window, a window that never activates, or an owned window.
bool windows_in_taskbar(std::uint32_t ex_style, bool owned);

// What a window known to hide from capture for its own reasons is (KNOWN_HIDDEN_WINDOWS), or
// empty. `title` in any case; `layer` -1 where the system has none.
std::string_view known_hidden_window(TableSystem system, std::string_view process,
                                     std::string_view title, std::int64_t layer);

// The window as listed; nothing for a window that capture sees normally. Windows: the display
// affinity (WDA_EXCLUDEFROMCAPTURE "excluded", WDA_MONITOR "blank"), WS_EX_TOPMOST, click-through
// as WS_EX_LAYERED with WS_EX_TRANSPARENT. macOS: sharing state none; topmost above the normal
// level; click-through as a see-through window (alpha below 1), as the list says nothing about
// mouse events; in the taskbar as shown in the Dock. A known window is never an overlay.
std::optional<HiddenWindow> judge_windows_window(const WindowsWindowFacts& facts);
std::optional<HiddenWindow> judge_macos_window(const MacosWindowFacts& facts);

// Overlays first, then the others, each in their listed order; at most kMaxHiddenWindows.
void order_hidden_windows(std::vector<HiddenWindow>& windows);

// {supported, windows: [{process, pid, title, capture, topmost, click_through, in_taskbar,
// overlay, known (only for a known window)}]}.
Json hidden_windows_record(const HiddenWindowList& list);

// "<process> (<title cut to 40>)", or "<known> (<process>)" for a known window: how log lines
// and changes name a hidden window, its outside parts escaped for the log.
std::string hidden_window_label(const HiddenWindow& window);

}  // namespace vantorix
