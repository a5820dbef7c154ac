#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "platforms/desktop_coverage.h"
#include "platforms/linux/desktop_session.h"

namespace vantorix {

// Answers whether a program can be found on the search path.
using ProgramCheck = std::function<bool(std::string_view)>;

// The program that lists the compositor's own windows ("swaymsg", "hyprctl"), or "" when the
// session's compositor offers none.
std::string_view compositor_listing_program(const DesktopSession& session);

// What the session offers beyond programs on the path, found over its own connections.
struct SessionReach {
  bool kwin_scripting = false;  // KWin is on the session bus to list windows
  // wl-paste can read the clipboard without a window of its own (see wayland_data_control.h).
  bool wayland_data_control = false;
};

// Whether windows are read from KWin: KDE Plasma on Wayland.
bool reads_windows_from_kwin(const DesktopSession& session);

// Whether the clipboard is read with wl-paste: only where the compositor offers a data-control
// protocol that wl-paste speaks. Elsewhere (GNOME's mutter, a newer Plasma with an older
// wl-clipboard) wl-paste maps a small window of its own to gain focus, every scan, taking the
// focus from the exam page; there the X11 tools read the clipboard through XWayland, if any.
bool reads_wayland_clipboard(const DesktopSession& session, bool wayland_data_control);

// What the window and clipboard scans reach in this session with the programs at hand.
DesktopCoverage linux_desktop_coverage(const DesktopSession& session, const ProgramCheck& on_path,
                                       const SessionReach& reach);

// How the windows are read where the start-up line says so ("KWin scripting"), else "".
std::string windows_source(const DesktopSession& session, const DesktopCoverage& coverage);

// The start-up line: the session and what each scan sees, and through what when `via` is given.
std::string coverage_line(const DesktopCoverage& coverage, std::string_view via = {});

}  // namespace vantorix
