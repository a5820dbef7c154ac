#pragma once
#include <filesystem>
#include <optional>

namespace vantorix {

// True when DISPLAY names an X server that accepts a connection. Qt's X11 plugin aborts the
// whole process when it cannot connect, so the tray asks first.
bool x_display_reachable();

// Qt wants XDG_RUNTIME_DIR; when it is unset, points it at a new private folder (mode 0700)
// and returns that folder so that it can be removed later. Call before other threads start:
// it changes the environment.
std::optional<std::filesystem::path> provide_runtime_dir();

}  // namespace vantorix
