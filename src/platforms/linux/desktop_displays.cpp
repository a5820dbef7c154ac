#include "platforms/linux/desktop_displays.h"

#include <exception>

#include "platforms/environment_checks.h"
#include "platforms/linux/kwin_windows.h"
#include "platforms/linux/mutter_displays.h"

namespace vantorix {
namespace {

CheckWarning g_warning("Compositor display");

}  // namespace

std::optional<DisplayLayout> compositor_display_layout(const DesktopSession& session) {
  if (session.kind != DesktopSession::Kind::wayland) return std::nullopt;
  DisplayLayout layout;
  if (session.compositor == "kde") {
    // The listing logs its own failures.
    auto listing = read_kwin_listing();
    if (!listing || listing->outputs.empty()) return std::nullopt;
    layout.monitors = std::move(listing->outputs);
    layout.source = "kwin";
    return layout;
  }
  if (session.compositor == "gnome") {
    try {
      layout.monitors = read_mutter_monitors();
    } catch (const std::exception& e) {
      g_warning.failed(e.what());
      return std::nullopt;
    }
    g_warning.succeeded();
    layout.source = "mutter";
    return layout;
  }
  return std::nullopt;
}

}  // namespace vantorix
