#include "monitoring/environment_watch.h"

#include "core/logger.h"
#include "core/state.h"
#include "monitoring/hidden_window_watch.h"

namespace vantorix {
namespace {

std::string value_text(const Json& v) {
  if (v.is_boolean()) return v.get<bool>() ? "yes" : "no";
  return v.dump();
}

}  // namespace

void EnvironmentWatch::record(const std::string& at, const char* what, Json from, Json to,
                              std::vector<std::string>& lines) {
  lines.push_back(std::string("  ⚠️ Environment changed: ") + what + " " + value_text(from) +
                  " → " + value_text(to));
  if (changes_.size() >= kMaxChanges) return;
  Json change = Json::object();
  change["at"] = at;
  change["what"] = what;
  change["from"] = std::move(from);
  change["to"] = std::move(to);
  changes_.push_back(std::move(change));
}

std::vector<std::string> EnvironmentWatch::observe(std::uint64_t session, bool active,
                                                   const EnvironmentReport& report) {
  std::vector<std::string> lines;
  std::lock_guard<std::mutex> g(lock_);
  if (!active) {
    session_.reset();
    changes_ = Json::array();
    return lines;
  }
  if (session_ != session) {
    session_ = session;
    displays_.reset();
    mirrored_.reset();
    remote_.reset();
    changes_ = Json::array();
  }
  const std::string& at = report.checked_at;
  if (report.displays.source != "none") {
    const int count = report.displays.count();
    const bool mirrored = report.displays.mirrored();
    if (displays_ && *displays_ != count) record(at, "displays", *displays_, count, lines);
    if (mirrored_ && *mirrored_ != mirrored) record(at, "mirrored", *mirrored_, mirrored, lines);
    displays_ = count;
    mirrored_ = mirrored;
  }
  if (report.remote_control.checked) {
    const bool remote = report.remote_control.detected;
    if (remote_ && *remote_ != remote) record(at, "remote_control", *remote_, remote, lines);
    remote_ = remote;
  }
  return lines;
}

Json EnvironmentWatch::changes(std::uint64_t session, bool active) const {
  std::lock_guard<std::mutex> g(lock_);
  if (!active || session_ != session) return Json::array();
  return changes_;
}

void EnvironmentWatch::add_change(std::uint64_t session, Json change) {
  std::lock_guard<std::mutex> g(lock_);
  if (session_ != session || changes_.size() >= kMaxChanges) return;
  changes_.push_back(std::move(change));
}

EnvironmentWatch& environment_watch() {
  static EnvironmentWatch* watch = new EnvironmentWatch();
  return *watch;
}

EnvironmentReport check_environment_for_session() {
  EnvironmentReport report = check_environment();
  StateSnapshot s = state().snapshot();
  for (const auto& line : environment_watch().observe(s.session_number, s.exam_active, report)) {
    log(line);
  }
  note_hidden_windows(s.session_number, s.exam_active, report);
  return report;
}

}  // namespace vantorix
