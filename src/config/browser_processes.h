#pragma once
#include <span>
#include <string_view>

#include "core/target_system.h"

namespace vantorix {

// One browser's main executable as the process listing names it, the name a site knows the
// browser by, and its family: the family decides which command-line switches mean remote control.
struct BrowserProcessRow {
  std::string_view process;  // compared without regard to ASCII case
  std::string_view browser;  // "Chrome", "Edge", "Brave", "Vivaldi", "Opera", "Chromium", "Firefox"
  bool firefox = false;
};

// One system's browser executables.
std::span<const BrowserProcessRow> browser_processes_for(TableSystem system);

// This build's system's.
extern const std::span<const BrowserProcessRow> BROWSER_PROCESSES;

}  // namespace vantorix
