#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

namespace vantorix {

// Taken when a check starts: its place among the checks of one watch, and the session it is for.
struct CheckTicket {
  std::uint64_t sequence = 0;
  std::uint64_t session = 0;
  bool active = false;
  std::chrono::steady_clock::time_point started{};
};

// Lets a watch apply reports in the order their checks started, whatever order they finish in
// (two threads checking at once may finish the other way round): a report from a check that
// started before the last one applied is stale. Sessions only grow, so a later session outranks
// any check of an earlier one. Not locked: the watch that owns it holds its own lock.
class CheckOrder {
 public:
  CheckTicket issue(std::uint64_t session, bool active, std::chrono::steady_clock::time_point now);
  // True when the ticket's report is to be applied (and from now on the latest applied).
  bool admit(const CheckTicket& ticket);

 private:
  std::uint64_t issued_ = 0;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> applied_;  // (session, sequence)
};

}  // namespace vantorix
