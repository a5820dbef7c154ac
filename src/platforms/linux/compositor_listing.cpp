#include "platforms/linux/compositor_listing.h"

#include <chrono>
#include <exception>
#include <string>

#include "core/log_excerpt.h"
#include "core/logger.h"
#include "core/utf8.h"
#include "platforms/linux/compositor_parsing.h"
#include "platforms/linux/desktop_view.h"
#include "platforms/linux/kwin_windows.h"
#include "platforms/linux/window_listing.h"
#include "platforms/process_runner.h"
#include "platforms/run_failure.h"

namespace vantorix {
namespace {

// As long as the X11 listing may take.
constexpr std::chrono::seconds kListTimeout{5};

void warn(const DesktopSession& session, const std::string& reason) {
  log("  Warning: Compositor window listing failed: " + excerpt_for_log(reason) +
      (session.x_display ? " - listing XWayland windows only" : " - no windows listed"));
}

}  // namespace

std::optional<std::vector<WindowEntry>> list_compositor_windows(const DesktopSession& session,
                                                                const ProcessNameLookup& name_of) {
  const std::string program(compositor_listing_program(session));
  if (program.empty()) return std::nullopt;
  const bool sway = program == "swaymsg";
  const std::vector<std::string> argv =
      sway ? std::vector<std::string>{"swaymsg", "-r", "-t", "get_tree"}
           : std::vector<std::string>{"hyprctl", "clients", "-j"};
  RunResult r = run_program(argv, kListTimeout);
  if (std::string failure = run_failure(program, r); !failure.empty()) {
    warn(session, failure);
    return std::nullopt;
  }
  std::vector<ListedWindow> listed;
  try {
    std::string text = decode_utf8_lossy(r.output);
    listed = sway ? parse_sway_tree(text) : parse_hyprland_clients(text);
  } catch (const std::exception& e) {
    warn(session, e.what());
    return std::nullopt;
  }
  std::vector<WindowEntry> windows;
  windows.reserve(listed.size());
  for (auto& w : listed) windows.push_back(make_window_entry(std::move(w), name_of));
  return windows;
}

std::vector<WindowEntry> list_session_windows(const DesktopSession& session,
                                              const ProcessNameLookup& name_of) {
  if (reads_windows_from_kwin(session)) {
    if (auto windows = list_kwin_windows(name_of)) return std::move(*windows);
  }
  if (auto windows = list_compositor_windows(session, name_of)) return std::move(*windows);
  if (session.kind == DesktopSession::Kind::wayland && !session.x_display) return {};
  return list_desktop_windows(name_of);
}

}  // namespace vantorix
