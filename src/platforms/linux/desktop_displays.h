#pragma once
#include <optional>

#include "platforms/linux/desktop_session.h"
#include "rules/display_layout.h"

namespace vantorix {

// The displays as the Wayland desktop itself reports them where no program answers for it:
// KWin's screens on KDE Plasma (through the listing script), mutter's logical monitors on GNOME.
// Nothing on other sessions, or when the compositor could not be asked (one warning line until
// it answers again): the caller then asks xrandr.
std::optional<DisplayLayout> compositor_display_layout(const DesktopSession& session);

}  // namespace vantorix
