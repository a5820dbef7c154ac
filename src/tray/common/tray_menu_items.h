#pragma once
#include <array>
#include <string_view>

namespace vantorix {

// What a menu entry does when picked.
enum class TrayAction { none, show_status, quit };

// One entry of the tray's menu, as every system's tray builds it.
struct TrayMenuItem {
  bool separator;
  std::string_view text;  // UTF-8; empty for a separator
  bool enabled;
  TrayAction action;
};

// The menu, top to bottom: the greyed title (fixed text: it names the release this tray ships
// with), "📊 Status" and "❌ Quit", with separators between.
inline constexpr std::array<TrayMenuItem, 5> TRAY_MENU{{
    {false, "Vantorix Agent v2.1", false, TrayAction::none},
    {true, "", false, TrayAction::none},
    {false, "📊 Status", true, TrayAction::show_status},
    {true, "", false, TrayAction::none},
    {false, "❌ Quit", true, TrayAction::quit},
}};

// The icon's identifier and its tooltips.
inline constexpr std::string_view TRAY_ICON_ID = "vantorix";
inline constexpr std::string_view TRAY_TITLE = "Vantorix Agent";
inline constexpr std::string_view TRAY_TITLE_CLEAN = "Vantorix Agent - Clean";
inline constexpr std::string_view TRAY_TITLE_ISSUES = "Vantorix Agent - Issues!";

inline constexpr std::string_view tray_title_for(bool is_clean) {
  return is_clean ? TRAY_TITLE_CLEAN : TRAY_TITLE_ISSUES;
}

// The tray's log lines shared by every system.
inline constexpr std::string_view TRAY_LOG_CREATING = "  🔧 Creating tray icon...";
inline constexpr std::string_view TRAY_LOG_LOOP_STARTING = "  🔧 Starting tray icon event loop...";
inline constexpr std::string_view TRAY_LOG_LOOP_ENDED = "  ℹ️ Tray icon event loop ended";
inline constexpr std::string_view TRAY_LOG_NO_IMAGE =
    "  ⚠️ Could not create tray icon image - tray disabled";
inline constexpr std::string_view TRAY_LOG_QUIT = "  🔴 Quit requested from tray";

}  // namespace vantorix
