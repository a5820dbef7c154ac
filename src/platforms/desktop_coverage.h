#pragma once
#include <optional>
#include <string>

#include "core/json.h"

namespace vantorix {

// What the detectors can see on this desktop, so a clean scan can be told from a blind one.
struct DesktopCoverage {
  std::string session;                    // "x11", "wayland", "none", "windows" or "macos"
  std::optional<std::string> compositor;  // Wayland only
  std::string windows;                    // "all", "xwayland-only" or "none"
  std::string clipboard;                  // "wayland", "x11", "windows", "macos" or "none"
  std::string processes;                  // "all"
};

// The /coverage reply: session, compositor, windows, clipboard, processes.
Json coverage_record(const DesktopCoverage& coverage);

}  // namespace vantorix
