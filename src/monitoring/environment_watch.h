#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "monitoring/change_log.h"
#include "monitoring/check_order.h"
#include "monitoring/environment.h"

namespace vantorix {

// The changes in displays, mirroring and remote control seen during one session.
//
// A check takes a ticket when it starts (begin_check) and hands its report in when it ends
// (observe); reports are applied in the order their checks started and a stale one is dropped,
// so two checks that cross never record a change and its undoing. To watch another member of
// the report, keep its last value beside the others and compare it in observe.
class EnvironmentWatch {
 public:
  using Clock = std::chrono::steady_clock;

  CheckTicket begin_check(std::uint64_t session, bool active, Clock::time_point now = Clock::now());
  // Applies the report of the check `ticket` began, unless a check that started later was
  // applied already. The first report of a session is its baseline; each later difference is
  // recorded as a change {at, what, from, to}. A check that could not answer (no display source,
  // no remote check) compares nothing. Outside a session nothing is kept. Returns the lines to
  // log: at most one per kind of change a minute (ChangeLog).
  std::vector<std::string> observe(const CheckTicket& ticket, const EnvironmentReport& report);
  // The changes recorded in `session`; none when that session is not the one watched or is no
  // longer active.
  ChangeList changes(std::uint64_t session, bool active) const;
  // Keeps a change {at, what, from, to} that a watch of its own found in `session` (the hidden
  // windows', which logs its own lines); nothing when that session is not the one watched.
  void add_change(std::uint64_t session, Json change);

 private:
  template <typename T>
  void compare(const char* what, std::optional<T>& last, std::type_identity_t<T> now,
               const CheckTicket& ticket, const std::string& at, std::vector<std::string>& lines);
  void forget_values();

  mutable std::mutex lock_;
  CheckOrder order_;
  std::optional<std::uint64_t> session_;  // the session watched
  std::optional<int> displays_;
  std::optional<bool> mirrored_;
  std::optional<bool> remote_;
  ChangeLog log_{"  ⚠️ Environment changed: "};
};

// The agent's one watch.
EnvironmentWatch& environment_watch();

// Checks the environment now and feeds the watch for the current session; logs each change.
// Called at a session's start too, so that its baseline is what the machine showed then.
EnvironmentReport check_environment_for_session();

}  // namespace vantorix
