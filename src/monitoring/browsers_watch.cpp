#include "monitoring/browsers_watch.h"

#include "core/log_excerpt.h"

namespace vantorix {

std::vector<std::string> BrowsersWatch::observe(std::uint64_t session, bool active,
                                                const BrowsersReport& report) {
  std::vector<std::string> lines;
  std::lock_guard<std::mutex> g(lock_);
  if (!active || session_ != session) {
    seen_.clear();
    kept_.clear();
    session_.reset();
    if (!active) return lines;
    session_ = session;
  }
  for (BrowserFinding& f : browser_findings(report)) {
    if (seen_.size() >= kMaxRemembered) break;
    if (!seen_.insert(f.what + '\n' + f.detail).second) continue;
    lines.push_back("  ⚠️ Browser: " + f.detail);
    Json change = Json::object();
    change["at"] = report.checked_at;
    change["what"] = std::move(f.what);
    change["detail"] = std::move(f.detail);
    kept_.add(std::move(change));
  }
  return lines;
}

Json BrowsersWatch::changes(std::uint64_t session, bool active) const {
  std::lock_guard<std::mutex> g(lock_);
  if (!active || session_ != session) return Json::array();
  return kept_.list();
}

std::vector<std::string> BrowserWarnings::lines(const BrowsersReport& report) {
  std::vector<std::string> out;
  std::lock_guard<std::mutex> g(lock_);
  auto warn = [&](const std::string& kind, std::string line) {
    if (warned_.size() >= kMaxKinds || !warned_.insert(kind).second) return;
    out.push_back(std::move(line));
  };
  for (const BrowserProfile& p : report.profiles) {
    for (const BrowserSource& s : p.sources) {
      if (s.status.rfind("unreadable", 0) != 0) continue;
      warn(s.what + '\n' + s.status, "  Warning: Browser " + s.what + " of " + p.browser + " (" +
                                         log_value(p.profile) + ") " + log_value(s.status));
    }
  }
  if (report.processes_problem) {
    warn("processes\n" + *report.processes_problem,
         "  Warning: Browser check: processes unreadable: " + log_value(*report.processes_problem));
  }
  return out;
}

BrowsersWatch& browsers_watch() {
  static BrowsersWatch* watch = new BrowsersWatch();
  return *watch;
}

}  // namespace vantorix
