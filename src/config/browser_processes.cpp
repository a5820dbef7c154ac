#include "config/browser_processes.h"

#include <array>

#include "core/for_system.h"

namespace vantorix {
namespace {

// Debian's and the vendors' packages: the name of the running binary, not of the launcher
// script (google-chrome starts "chrome", vivaldi starts "vivaldi-bin").
constexpr std::array<BrowserProcessRow, 15> kLinux{{
    {"chrome", "Chrome"},
    {"google-chrome", "Chrome"},
    {"google-chrome-stable", "Chrome"},
    {"chromium", "Chromium"},
    {"chromium-browser", "Chromium"},
    {"msedge", "Edge"},
    {"microsoft-edge", "Edge"},
    {"brave", "Brave"},
    {"brave-browser", "Brave"},
    {"vivaldi", "Vivaldi"},
    {"vivaldi-bin", "Vivaldi"},
    {"opera", "Opera"},
    {"firefox", "Firefox", true},
    {"firefox-esr", "Firefox", true},
    {"firefox-bin", "Firefox", true},
}};

constexpr std::array<BrowserProcessRow, 7> kWindows{{
    {"chrome.exe", "Chrome"},
    {"msedge.exe", "Edge"},
    {"brave.exe", "Brave"},
    {"vivaldi.exe", "Vivaldi"},
    {"opera.exe", "Opera"},
    {"chromium.exe", "Chromium"},
    {"firefox.exe", "Firefox", true},
}};

// The executables inside the application bundles (Contents/MacOS); helpers have other names.
constexpr std::array<BrowserProcessRow, 7> kMacos{{
    {"Google Chrome", "Chrome"},
    {"Microsoft Edge", "Edge"},
    {"Brave Browser", "Brave"},
    {"Vivaldi", "Vivaldi"},
    {"Opera", "Opera"},
    {"Chromium", "Chromium"},
    {"firefox", "Firefox", true},
}};

constexpr std::span<const BrowserProcessRow> rows_of(TableSystem system) {
  return for_system<std::span<const BrowserProcessRow>>(system, kWindows, kMacos, kLinux);
}

}  // namespace

std::span<const BrowserProcessRow> browser_processes_for(TableSystem system) {
  return rows_of(system);
}

constinit const std::span<const BrowserProcessRow> BROWSER_PROCESSES = rows_of(THIS_SYSTEM);

}  // namespace vantorix
