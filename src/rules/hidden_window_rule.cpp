#include "rules/hidden_window_rule.h"

#include <algorithm>

#include "config/known_hidden_windows.h"
#include "core/ascii.h"
#include "core/log_excerpt.h"
#include "core/utf8.h"

namespace vantorix {
namespace {

constexpr std::size_t kLabelTitle = 40;

// Titles and names come from other programs: made valid and cut before they are kept.
std::string clean_text(const std::string& text, std::size_t max_chars) {
  return first_code_points(decode_utf8_lossy(text), max_chars);
}

HiddenWindow listed(std::int64_t id, const std::string& process, std::int64_t pid,
                    const std::string& title, const char* capture) {
  HiddenWindow w;
  w.id = id;
  w.process = clean_text(process, kMaxHiddenWindowTitle);
  w.pid = pid;
  w.title = clean_text(title, kMaxHiddenWindowTitle);
  w.capture = capture;
  return w;
}

bool names_process(std::string_view processes, std::string_view process) {
  while (!processes.empty()) {
    const std::size_t bar = processes.find('|');
    if (ascii_iequals(processes.substr(0, bar), process)) return true;
    if (bar == std::string_view::npos) break;
    processes.remove_prefix(bar + 1);
  }
  return false;
}

void mark_known(HiddenWindow& w, TableSystem system, std::int64_t layer) {
  w.known = std::string(known_hidden_window(system, w.process, w.title, layer));
  if (!w.known.empty()) w.overlay = false;
}

}  // namespace

std::string_view known_hidden_window(TableSystem system, std::string_view process,
                                     std::string_view title, std::int64_t layer) {
  std::string title_lower;
  for (const KnownHiddenWindowRow& row : KNOWN_HIDDEN_WINDOWS) {
    if (row.system != system || !names_process(row.processes, process)) continue;
    if (row.layer >= 0 && row.layer != layer) continue;
    if (!row.title.empty()) {
      if (title_lower.empty()) title_lower = to_lower(title);
      if (title_lower.find(row.title) == std::string::npos) continue;
    }
    return row.name;
  }
  return {};
}

bool is_overlay(bool hidden, bool topmost, bool click_through, bool in_taskbar) {
  return hidden && topmost && (click_through || !in_taskbar);
}

bool windows_in_taskbar(std::uint32_t ex_style, bool owned) {
  if (ex_style & kWsExAppWindow) return true;
  if (ex_style & (kWsExToolWindow | kWsExNoActivate)) return false;
  return !owned;
}

std::optional<HiddenWindow> judge_windows_window(const WindowsWindowFacts& facts) {
  const char* capture = nullptr;
  if (facts.display_affinity == kWdaExcludeFromCapture) {
    capture = "excluded";
  } else if (facts.display_affinity == kWdaMonitor) {
    capture = "blank";
  } else {
    return std::nullopt;
  }
  HiddenWindow w = listed(facts.id, facts.process, facts.pid, facts.title, capture);
  w.topmost = (facts.ex_style & kWsExTopmost) != 0;
  w.click_through = (facts.ex_style & kWsExLayered) && (facts.ex_style & kWsExTransparent);
  w.in_taskbar = windows_in_taskbar(facts.ex_style, facts.owned);
  w.overlay = is_overlay(true, w.topmost, w.click_through, w.in_taskbar);
  mark_known(w, TableSystem::kWindows, -1);
  return w;
}

std::optional<HiddenWindow> judge_macos_window(const MacosWindowFacts& facts) {
  if (facts.sharing_state != 0) return std::nullopt;
  HiddenWindow w = listed(facts.id, facts.process, facts.pid, facts.title, "none");
  w.topmost = facts.layer > 0;
  w.click_through = facts.alpha < 1.0;
  w.in_taskbar = facts.in_dock;
  w.overlay = is_overlay(true, w.topmost, w.click_through, w.in_taskbar);
  mark_known(w, TableSystem::kMacos, facts.layer);
  return w;
}

void order_hidden_windows(std::vector<HiddenWindow>& windows) {
  std::stable_partition(windows.begin(), windows.end(),
                        [](const HiddenWindow& w) { return w.overlay; });
  if (windows.size() > kMaxHiddenWindows) windows.resize(kMaxHiddenWindows);
}

Json hidden_windows_record(const HiddenWindowList& list) {
  Json windows = Json::array();
  for (const HiddenWindow& w : list.windows) {
    Json item = Json::object();
    item["process"] = w.process;
    item["pid"] = w.pid;
    item["title"] = w.title;
    item["capture"] = w.capture;
    item["topmost"] = w.topmost;
    item["click_through"] = w.click_through;
    item["in_taskbar"] = w.in_taskbar;
    item["overlay"] = w.overlay;
    if (!w.known.empty()) item["known"] = w.known;
    windows.push_back(std::move(item));
  }
  Json record = Json::object();
  record["supported"] = list.supported;
  record["windows"] = std::move(windows);
  return record;
}

std::string hidden_window_label(const HiddenWindow& window) {
  if (!window.known.empty()) return window.known + " (" + log_value(window.process) + ")";
  return log_value(window.process) + " (" +
         log_value(first_code_points(window.title, kLabelTitle)) + ")";
}

}  // namespace vantorix
