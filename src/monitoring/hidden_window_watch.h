#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"
#include "monitoring/environment.h"

namespace vantorix {

// The windows hidden from screen capture that one session has seen. Each window counts once a
// session: the first time it is seen it is a change {at, what "hidden_window", from null, to
// "<process> (<title>)"}, those open when the session starts included, and one log line; an
// overlay gets its own alarm line once, even when it turned into one after it was first seen.
class HiddenWindowWatch {
 public:
  // Windows remembered per session, beyond which new ones are no longer reported.
  static constexpr std::size_t kMaxRemembered = 1000;

  struct Findings {
    std::vector<Json> changes;
    std::vector<std::string> lines;
  };
  // Outside a session (`active` false) nothing is kept and nothing is found.
  Findings observe(std::uint64_t session, bool active, const HiddenWindowList& list,
                   const std::string& at);

 private:
  using Key = std::pair<std::int64_t, std::int64_t>;  // pid, window id
  std::mutex lock_;
  std::optional<std::uint64_t> session_;
  std::set<Key> seen_;
  std::set<Key> overlays_;
};

// Feeds the agent's one hidden-window watch with a report of the current session, adds its
// changes to the session's environment changes and logs its lines.
void note_hidden_windows(std::uint64_t session, bool active, const EnvironmentReport& report);

}  // namespace vantorix
