#pragma once
#include <chrono>
#include <cstdint>
#include <optional>

namespace vantorix {

// When the background monitor looks at displays, mirroring and remote control: at once in a new
// session (its baseline), then at most every 15 s; never outside a session.
class EnvironmentCadence {
 public:
  static constexpr std::chrono::seconds kInterval{15};
  bool due(std::uint64_t session, bool active, std::chrono::steady_clock::time_point now);

 private:
  std::optional<std::uint64_t> session_;
  std::chrono::steady_clock::time_point last_{};
};

// One monitor tick's share: checks and records the environment when the cadence says so.
void environment_tick(EnvironmentCadence& cadence);

}  // namespace vantorix
