#include "server/accept_backoff.h"

#include <algorithm>

#include "server/socket_api.h"

namespace vantorix {

bool AcceptBackoff::is_shortage(int err) { return socket_out_of_handles(err); }

AcceptBackoff::Step AcceptBackoff::on_shortage(int err) {
  Step step;
  if (pause_.count() == 0) {
    step.log_line = "  ⚠️ Out of descriptors, accepting paused briefly: " + os_error_text(err);
    pause_ = kFirstPause;
  } else {
    pause_ = std::min(pause_ * 2, kLongestPause);
  }
  step.pause = pause_;
  return step;
}

}  // namespace vantorix
