#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "core/target_system.h"

namespace vantorix {

// A window that hides from screen capture for a reason of its own: a conferencing app's sharing
// toolbar (kept out of what it shares), a browser's "is sharing your screen" bar, a part of the
// system's own interface, a password manager's pop-up. Such a window is still listed, but it is
// named and is no overlay.
//
// `processes`: '|'-separated process names (Windows: the image name; macOS: the window's owner
// name), compared without regard to ASCII case. `title`: lower-case text the window's title must
// hold, or empty for any title (macOS gives titles only with the Screen Recording permission, so
// its rows rely on the owner). `layer`: the macOS window level it must sit at, or -1 for any.
struct KnownHiddenWindowRow {
  TableSystem system;
  std::string_view processes;
  std::string_view title;
  std::int64_t layer;
  std::string_view name;
  std::string_view source;
};

// Walked in order; the first matching row names the window.
extern const std::array<KnownHiddenWindowRow, 19> KNOWN_HIDDEN_WINDOWS;

}  // namespace vantorix
