#pragma once
#include <filesystem>
#include <optional>

namespace vantorix {

// True when DISPLAY names an X server that accepts a connection. The tray helper is started only
// while this holds.
bool x_display_reachable();

// Whether the tray helper may be started now: an X display must answer on Linux; on macOS the
// helper uses the window server that every logged-in user's program reaches, and is started
// without a probe.
bool tray_display_answers();

// The tray's toolkit wants XDG_RUNTIME_DIR; when the session has none, makes a new private
// folder (mode 0700) for the tray helper and returns it, so that it can be removed later.
// The agent's own environment is left alone.
std::optional<std::filesystem::path> make_runtime_dir();

}  // namespace vantorix
