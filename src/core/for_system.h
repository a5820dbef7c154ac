#pragma once
#include "core/target_system.h"

namespace vantorix {

// The one of three per-system values that belongs to `system`; the tables use it to pick their
// rows for a system personality other than this build's (the tests of every personality).
template <typename T>
constexpr T for_system(TableSystem system, T windows, T macos, T on_linux) {
  switch (system) {
    case TableSystem::kWindows:
      return windows;
    case TableSystem::kMacos:
      return macos;
    case TableSystem::kLinux:
      break;
  }
  return on_linux;
}

}  // namespace vantorix
