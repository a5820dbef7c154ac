#include "platforms/linux/desktop_session.h"

#include <string_view>

#include "core/utf8.h"

namespace vantorix {
namespace {

bool is_set(const EnvLookup& getenv, const char* name) {
  auto value = getenv(name);
  return value && !value->empty();
}

// XDG_CURRENT_DESKTOP is a colon-separated list, most specific first ("ubuntu:GNOME").
bool desktop_list_names(std::string_view list, std::string_view name) {
  while (!list.empty()) {
    auto colon = list.find(':');
    if (list.substr(0, colon) == name) return true;
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return false;
}

std::string compositor_of(const EnvLookup& getenv) {
  // The IPC sockets name the compositor whose listing tool can be used, whatever the desktop
  // variable says.
  if (is_set(getenv, "SWAYSOCK")) return "sway";
  if (is_set(getenv, "HYPRLAND_INSTANCE_SIGNATURE")) return "hyprland";
  std::string desktops = to_lower(getenv("XDG_CURRENT_DESKTOP").value_or(""));
  if (desktop_list_names(desktops, "gnome")) return "gnome";
  if (desktop_list_names(desktops, "kde")) return "kde";
  std::string first = desktops.substr(0, desktops.find(':'));
  return first.empty() ? "unknown" : first;
}

}  // namespace

DesktopSession detect_desktop_session(const EnvLookup& getenv) {
  DesktopSession session;
  session.x_display = is_set(getenv, "DISPLAY");
  std::string type = to_lower(getenv("XDG_SESSION_TYPE").value_or(""));
  if (is_set(getenv, "WAYLAND_DISPLAY") || type == "wayland") {
    session.kind = DesktopSession::Kind::wayland;
    session.compositor = compositor_of(getenv);
  } else if (type == "x11" || session.x_display) {
    session.kind = DesktopSession::Kind::x11;
  }
  return session;
}

const char* session_kind_name(DesktopSession::Kind kind) {
  switch (kind) {
    case DesktopSession::Kind::x11:
      return "x11";
    case DesktopSession::Kind::wayland:
      return "wayland";
    case DesktopSession::Kind::none:
      break;
  }
  return "none";
}

}  // namespace vantorix
