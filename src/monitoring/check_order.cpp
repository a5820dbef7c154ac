#include "monitoring/check_order.h"

namespace vantorix {

CheckTicket CheckOrder::issue(std::uint64_t session, bool active,
                              std::chrono::steady_clock::time_point now) {
  return CheckTicket{++issued_, session, active, now};
}

bool CheckOrder::admit(const CheckTicket& ticket) {
  const std::pair<std::uint64_t, std::uint64_t> place{ticket.session, ticket.sequence};
  if (applied_ && place <= *applied_) return false;
  applied_ = place;
  return true;
}

}  // namespace vantorix
