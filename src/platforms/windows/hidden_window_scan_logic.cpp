#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platforms/windows/hidden_window_scan.h"

namespace vantorix {
namespace {

// The raw facts of one visible window hidden from capture; nothing for any other window.
std::optional<WindowsWindowFacts> hidden_facts(Win32Api& api, Win32Api::Handle window) {
  if (!api.is_window_visible(window)) return std::nullopt;
  WindowsWindowFacts facts;
  facts.display_affinity = api.window_display_affinity(window);
  // Most windows stop here: two calls each.
  if (facts.display_affinity == kWdaNone) return std::nullopt;
  facts.id = static_cast<std::int64_t>(window);
  facts.ex_style = api.window_ex_style(window);
  facts.owned = api.window_owner(window) != 0;
  facts.title = api.window_text(window);
  facts.pid = api.window_process_id(window);
  return facts;
}

}  // namespace

HiddenWindowList scan_hidden_windows(Win32Api& api, CheckWarning& warning) {
  std::vector<WindowsWindowFacts> found;
  HiddenWindowList list;
  list.supported = true;
  try {
    api.enum_windows([&](Win32Api::Handle window) {
      try {
        if (auto facts = hidden_facts(api, window)) found.push_back(std::move(*facts));
      } catch (...) {
        // Gone between the listing and the query: not on the screen any more.
      }
    });
    warning.succeeded();
  } catch (const std::exception& e) {
    warning.failed(e.what());
  }

  // A process the agent may not open (another user's, a protected one) is named from the
  // process snapshot, taken once and only when needed.
  std::optional<std::map<std::uint32_t, std::string>> snapshot;
  for (WindowsWindowFacts& facts : found) {
    const auto pid = static_cast<std::uint32_t>(facts.pid);
    try {
      facts.process = api.process_image_name(pid);
    } catch (...) {
      if (!snapshot) {
        snapshot.emplace();
        try {
          api.for_each_process(
              [&](std::uint32_t id, const std::string& name) { (*snapshot)[id] = name; });
        } catch (...) {
        }
      }
      auto it = snapshot->find(pid);
      if (it == snapshot->end()) continue;  // the process has ended
      facts.process = it->second;
    }
    if (auto w = judge_windows_window(facts)) list.windows.push_back(std::move(*w));
  }
  order_hidden_windows(list.windows);
  return list;
}

}  // namespace vantorix
