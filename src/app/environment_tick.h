#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace vantorix {

// When the environment monitor looks at displays, mirroring and remote control: at once in a new
// session, then at most every 15 s; never outside a session.
class EnvironmentCadence {
 public:
  static constexpr std::chrono::seconds kInterval{15};
  bool due(std::uint64_t session, bool active, std::chrono::steady_clock::time_point now);

 private:
  std::optional<std::uint64_t> session_;
  std::chrono::steady_clock::time_point last_{};
};

// One tick's share: checks and records the environment when the cadence says so.
void environment_tick(EnvironmentCadence& cadence);

// Body of the EnvironmentMonitor thread: a tick every `tick` for as long as `running` says so,
// for the environment and then the browsers. Its checks run one at a time, so a hanging tool
// holds up only the next look, never a scan.
void environment_monitor(std::chrono::milliseconds tick, const std::function<bool()>& running);

}  // namespace vantorix
