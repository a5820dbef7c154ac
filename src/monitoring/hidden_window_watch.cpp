#include "monitoring/hidden_window_watch.h"

#include "core/logger.h"
#include "monitoring/environment_watch.h"

namespace vantorix {

HiddenWindowWatch::Findings HiddenWindowWatch::observe(std::uint64_t session, bool active,
                                                       const HiddenWindowList& list,
                                                       const std::string& at) {
  Findings found;
  std::lock_guard<std::mutex> g(lock_);
  if (!active) {
    session_.reset();
    seen_.clear();
    overlays_.clear();
    return found;
  }
  if (session_ != session) {
    session_ = session;
    seen_.clear();
    overlays_.clear();
  }
  for (const HiddenWindow& w : list.windows) {
    const Key key{w.pid, w.id};
    const std::string label = hidden_window_label(w);
    if (seen_.size() < kMaxRemembered && seen_.insert(key).second) {
      Json change = Json::object();
      change["at"] = at;
      change["what"] = "hidden_window";
      change["from"] = nullptr;
      change["to"] = label;
      found.changes.push_back(std::move(change));
      if (!w.overlay) found.lines.push_back("  ⚠️ Window hidden from screen capture: " + label);
    }
    if (w.overlay && seen_.count(key) != 0 && overlays_.insert(key).second) {
      found.lines.push_back("  🚨 Overlay hidden from screen capture: " + label);
    }
  }
  return found;
}

void note_hidden_windows(std::uint64_t session, bool active, const EnvironmentReport& report) {
  static HiddenWindowWatch* watch = new HiddenWindowWatch();
  HiddenWindowWatch::Findings found =
      watch->observe(session, active, report.hidden_windows, report.checked_at);
  for (Json& change : found.changes) environment_watch().add_change(session, std::move(change));
  for (const std::string& line : found.lines) log(line);
}

}  // namespace vantorix
