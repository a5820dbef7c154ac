#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "monitoring/environment.h"

namespace vantorix {

// The changes in displays, mirroring and remote control seen during one session.
class EnvironmentWatch {
 public:
  static constexpr std::size_t kMaxChanges = 50;

  // Compares a report with the last one of the same session and records each difference as a
  // change {at, what, from, to}; the first report of a session is its baseline. A check that
  // could not answer (no display source, no remote check) compares nothing. Returns one log line
  // per change recorded. Outside a session (`active` false) nothing is kept.
  std::vector<std::string> observe(std::uint64_t session, bool active,
                                   const EnvironmentReport& report);
  // The changes recorded in `session`, oldest first (the first kMaxChanges); empty when that
  // session is not the one watched or is no longer active.
  Json changes(std::uint64_t session, bool active) const;
  // Keeps a change {at, what, from, to} that a watch of its own found in `session` (the hidden
  // windows'); nothing when that session is not the one watched, or the list is full.
  void add_change(std::uint64_t session, Json change);

 private:
  void record(const std::string& at, const char* what, Json from, Json to,
              std::vector<std::string>& lines);

  mutable std::mutex lock_;
  std::optional<std::uint64_t> session_;  // the session watched
  std::optional<int> displays_;
  std::optional<bool> mirrored_;
  std::optional<bool> remote_;
  Json changes_ = Json::array();
};

// The agent's one watch.
EnvironmentWatch& environment_watch();

// Checks the environment now and feeds the watch for the current session; logs each change.
EnvironmentReport check_environment_for_session();

}  // namespace vantorix
