#include "monitoring/scanner.h"

#include <atomic>
#include <exception>

#include "core/error_text.h"
#include "core/logger.h"
#include "core/state.h"
#include "core/timestamps.h"
#include "monitoring/ai_tools.h"
#include "monitoring/browser.h"
#include "monitoring/clipboard.h"
#include "monitoring/processes.h"

namespace vantorix {
namespace {

std::atomic<ScanListener> g_listener{nullptr};

// Runs one step; on any error logs "{prefix}{e}" and gives the step's neutral value.
template <class Step>
Json guarded(const char* prefix, Json neutral, Step step) {
  try {
    return step();
  } catch (...) {
    log(std::string(prefix) + error_text(std::current_exception()));
    return neutral;
  }
}

}  // namespace

Json full_scan() {
  Json blocked_apps =
      guarded("  ⚠️ Process scan error: ", Json::array(), [] { return scan_processes(); });
  Json browser_sites =
      guarded("  ⚠️ Browser scan error: ", Json::object(), [] { return scan_browser_tabs(); });
  Json all_window_sites = guarded("  ⚠️ Window title scan error: ", Json::object(),
                                  [] { return scan_all_window_titles(); });

  // Browser hits first with their own titles; then sites only the all-window scan saw.
  Json ai_tabs = Json::object();
  for (auto it = browser_sites.begin(); it != browser_sites.end(); ++it) {
    ai_tabs[it.key()] = it.value()["title"];
  }
  for (auto it = all_window_sites.begin(); it != all_window_sites.end(); ++it) {
    if (!ai_tabs.contains(it.key())) ai_tabs[it.key()] = it.value();
  }

  Json ai_extensions =
      guarded("  ⚠️ AI tools scan error: ", Json::array(), [] { return scan_all_ai_tools(); });

  bool screenshot_detected = false;
  try {
    screenshot_detected = check_clipboard_for_image();
    if (screenshot_detected) {
      std::int64_t count = state().record_screenshot();
      log("  📸 Screenshot detected! (Total: " + std::to_string(count) + ")");
    }
  } catch (...) {
    log("  ⚠️ Screenshot detection error: " + error_text(std::current_exception()));
  }

  Json markdown_paste = nullptr;
  try {
    markdown_paste = check_clipboard_for_markdown();
    if (markdown_paste.is_object()) {
      std::int64_t count = state().record_markdown_paste(markdown_paste["patterns"]);
      log("  🤖 AI content detected! (Total: " + std::to_string(count) + ")");
    }
  } catch (...) {
    log("  ⚠️ Markdown detection error: " + error_text(std::current_exception()));
  }

  bool clean = blocked_apps.empty() && ai_tabs.empty() && ai_extensions.empty();
  if (ScanListener listener = g_listener.load()) listener(clean);

  StateSnapshot s = state().snapshot();
  Json violations = Json::array();
  std::size_t first = s.violations.size() > 10 ? s.violations.size() - 10 : 0;
  for (std::size_t i = first; i < s.violations.size(); ++i) violations.push_back(s.violations[i]);

  Json result = Json::object();
  result["timestamp"] = iso_now();
  result["clean"] = clean;
  result["blocked_apps"] = std::move(blocked_apps);
  result["ai_tabs"] = std::move(ai_tabs);
  result["ai_extensions"] = std::move(ai_extensions);
  result["screenshot_detected"] = screenshot_detected;
  result["screenshot_count"] = s.screenshot_count;
  result["markdown_paste"] = std::move(markdown_paste);
  result["markdown_paste_count"] = s.markdown_paste_count;
  result["violations"] = std::move(violations);
  return result;
}

void set_scan_listener(ScanListener listener) { g_listener.store(listener); }

void print_scan(const Json& result) {
  bool clean = result["clean"].get<bool>();
  std::string status = clean ? "✅ CLEAN" : "⚠️ ISSUES";
  std::size_t total =
      result["blocked_apps"].size() + result["ai_tabs"].size() + result["ai_extensions"].size();
  std::string timestamp = result["timestamp"].get<std::string>();
  std::string time = timestamp.size() >= 19 ? timestamp.substr(11, 8) : timestamp;
  log("[" + time + "] " + status + " (" + std::to_string(total) + " issue(s))");
  for (const auto& hit : result["blocked_apps"]) {
    log("  🚫 App: " + hit["name"].get<std::string>());
  }
  for (auto it = result["ai_tabs"].begin(); it != result["ai_tabs"].end(); ++it) {
    log("  🌐 Site: " + it.key());
  }
  for (const auto& hit : result["ai_extensions"]) {
    log("  🧩 AI Extension: " + hit["name"].get<std::string>() + " (" +
        hit["editor"].get<std::string>() + ")");
  }
}

}  // namespace vantorix
