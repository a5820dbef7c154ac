#include "monitoring/environment_watch.h"

#include "core/logger.h"
#include "core/state.h"
#include "monitoring/hidden_window_watch.h"
#include "monitoring/integrity.h"

namespace vantorix {

CheckTicket EnvironmentWatch::begin_check(std::uint64_t session, bool active,
                                          Clock::time_point now) {
  std::lock_guard<std::mutex> g(lock_);
  return order_.issue(session, active, now);
}

template <typename T>
void EnvironmentWatch::compare(const char* what, std::optional<T>& last,
                               std::type_identity_t<T> now, const CheckTicket& ticket,
                               const std::string& at, std::vector<std::string>& lines) {
  if (last && *last != now) {
    if (auto line = log_.record(at, what, *last, now, ticket.started)) lines.push_back(*line);
  }
  last = now;
}

void EnvironmentWatch::forget_values() {
  displays_.reset();
  mirrored_.reset();
  remote_.reset();
  log_.clear();
}

std::vector<std::string> EnvironmentWatch::observe(const CheckTicket& ticket,
                                                   const EnvironmentReport& report) {
  std::vector<std::string> lines;
  std::lock_guard<std::mutex> g(lock_);
  if (!order_.admit(ticket)) return lines;
  if (!ticket.active) {
    session_.reset();
    forget_values();
    return lines;
  }
  if (session_ != ticket.session) {
    session_ = ticket.session;
    forget_values();
  }
  const std::string& at = report.checked_at;
  if (report.displays.source != "none") {
    compare("displays", displays_, report.displays.count(), ticket, at, lines);
    compare("mirrored", mirrored_, report.displays.mirrored(), ticket, at, lines);
  }
  if (report.remote_control.checked) {
    compare("remote_control", remote_, report.remote_control.detected, ticket, at, lines);
  }
  for (auto& line : log_.overdue_lines(ticket.started)) lines.push_back(std::move(line));
  return lines;
}

ChangeList EnvironmentWatch::changes(std::uint64_t session, bool active) const {
  std::lock_guard<std::mutex> g(lock_);
  if (!active || session_ != session) return {};
  return log_.list();
}

void EnvironmentWatch::add_change(std::uint64_t session, Json change) {
  std::lock_guard<std::mutex> g(lock_);
  if (session_ != session) return;
  // The hidden-window watch logs its own lines.
  (void)log_.record(change.value("at", ""), change.value("what", ""), change["from"], change["to"],
                    Clock::now());
}

EnvironmentWatch& environment_watch() {
  static EnvironmentWatch* watch = new EnvironmentWatch();
  return *watch;
}

EnvironmentReport check_environment_for_session() {
  StateSnapshot s = state().snapshot();
  CheckTicket ticket = environment_watch().begin_check(s.session_number, s.exam_active);
  EnvironmentReport report = check_environment();
  for (const auto& line : environment_watch().observe(ticket, report)) log(line);
  note_hidden_windows(ticket.session, ticket.active, report);
  note_integrity(ticket.session, ticket.active, report.integrity, report.checked_at);
  return report;
}

}  // namespace vantorix
