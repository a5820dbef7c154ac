#include "rules/hidden_window_rule.h"

#include <algorithm>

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

}  // namespace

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
  return w;
}

std::optional<HiddenWindow> judge_macos_window(const MacosWindowFacts& facts) {
  if (facts.sharing_state != 0) return std::nullopt;
  HiddenWindow w = listed(facts.id, facts.process, facts.pid, facts.title, "none");
  w.topmost = facts.layer > 0;
  w.click_through = facts.alpha < 1.0;
  w.in_taskbar = facts.in_dock;
  w.overlay = is_overlay(true, w.topmost, w.click_through, w.in_taskbar);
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
    windows.push_back(std::move(item));
  }
  Json record = Json::object();
  record["supported"] = list.supported;
  record["windows"] = std::move(windows);
  return record;
}

std::string hidden_window_label(const HiddenWindow& window) {
  return window.process + " (" + first_code_points(window.title, kLabelTitle) + ")";
}

}  // namespace vantorix
