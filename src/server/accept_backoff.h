#pragma once
#include <chrono>
#include <optional>
#include <string>

namespace vantorix {

// Pacing of the accept loop while the process or the system is out of descriptors. The pending
// connection stays readable then, so accepting again at once would spin a core: instead the
// loop pauses for a growing interval. One line is logged per episode, which ends at the next
// successful accept.
class AcceptBackoff {
 public:
  static constexpr std::chrono::milliseconds kFirstPause{2};
  static constexpr std::chrono::milliseconds kLongestPause{100};

  // True for the accept errors that mean "no descriptor to give".
  static bool is_shortage(int err);

  struct Step {
    std::chrono::milliseconds pause;
    std::optional<std::string> log_line;  // only at the start of an episode
  };
  // After an accept failed with a shortage error.
  Step on_shortage(int err);
  // After an accept succeeded.
  void on_accepted() { pause_ = std::chrono::milliseconds(0); }

 private:
  std::chrono::milliseconds pause_{0};
};

}  // namespace vantorix
