#pragma once
#include <string>

#include "platforms/extension_paths.h"

namespace vantorix {

// What kind of graphical session the agent runs in, read from the environment.
struct DesktopSession {
  enum class Kind { x11, wayland, none };
  Kind kind = Kind::none;
  // Wayland only: "sway", "hyprland", "gnome", "kde", another desktop's name in lower case, or
  // "unknown"; empty on X11 and without a session.
  std::string compositor;
  // An X server is reachable by name (DISPLAY): on Wayland this is XWayland.
  bool x_display = false;

  bool operator==(const DesktopSession&) const = default;
};

// The session that the variables describe: WAYLAND_DISPLAY or XDG_SESSION_TYPE=wayland make a
// Wayland session, else XDG_SESSION_TYPE=x11 or DISPLAY an X11 one. The compositor comes from
// SWAYSOCK, HYPRLAND_INSTANCE_SIGNATURE, then XDG_CURRENT_DESKTOP.
DesktopSession detect_desktop_session(const EnvLookup& getenv);

// "x11", "wayland" or "none".
const char* session_kind_name(DesktopSession::Kind kind);

}  // namespace vantorix
