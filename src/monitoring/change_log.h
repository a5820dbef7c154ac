#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "monitoring/kept_changes.h"

namespace vantorix {

// The changes one watch recorded in a session, as a reply shows them.
struct ChangeList {
  Json changes = Json::array();  // {at, what, from, to}, oldest first
  std::uint64_t dropped = 0;     // changes recorded between the first and the latest kept
};

// A session's changes, bounded as KeptChanges keeps them (a flapping cable can neither grow the
// list nor hide a later real change). Log lines are held to one per kind a minute; the changes
// held back are counted and told with the kind's next line. Not locked: the watch that owns it
// holds its own lock.
class ChangeLog {
 public:
  static constexpr std::size_t kKeepFirst = KeptChanges::kKeepFirst;
  static constexpr std::size_t kKeepLatest = KeptChanges::kKeepLatest;
  static constexpr std::chrono::seconds kLineInterval{60};
  using Clock = std::chrono::steady_clock;

  // `prefix` starts every log line, e.g. "  ⚠️ Environment changed: ".
  explicit ChangeLog(std::string prefix) : prefix_(std::move(prefix)) {}

  void clear();
  // Keeps one change; returns its log line, or nothing when this kind had a line within the
  // last minute (the change is then counted for the kind's next line).
  std::optional<std::string> record(const std::string& at, const std::string& what, Json from,
                                    Json to, Clock::time_point now);
  // One line for each kind whose held-back changes are a minute old or more.
  std::vector<std::string> overdue_lines(Clock::time_point now);
  ChangeList list() const;

 private:
  struct KindLines {
    Clock::time_point last_line{};
    std::uint64_t held = 0;  // changes not logged since last_line
    Json latest;             // the value the latest of them changed to
  };

  std::string prefix_;
  KeptChanges kept_;
  std::map<std::string, KindLines> lines_;
};

}  // namespace vantorix
