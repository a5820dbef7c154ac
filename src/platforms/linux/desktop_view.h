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

// Whether the clipboard is read with wl-paste. Not on GNOME: Mutter offers no data-control
// protocol, so wl-paste would map a small window of its own to gain focus, every scan, taking
// the focus from the exam page; there the X11 tools read the clipboard through XWayland.
bool reads_wayland_clipboard(const DesktopSession& session);

// What the window and clipboard scans reach in this session with the programs at hand.
DesktopCoverage linux_desktop_coverage(const DesktopSession& session, const ProgramCheck& on_path);

// The start-up line: the session and what each scan sees.
std::string coverage_line(const DesktopCoverage& coverage);

}  // namespace vantorix
