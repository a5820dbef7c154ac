#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "monitoring/virtual_machine_rule.h"
#include "platforms/display_layout.h"

namespace vantorix {

// Whether someone else sees or controls this desktop; each evidence text names what was read
// and what it said. `checked` is false when no check could run at all.
struct RemoteControlFinding {
  bool detected = false;
  bool checked = false;
  std::vector<std::string> evidence;
};

// One warning line per kind of failing check: the first failure of an episode is logged, and a
// success ends the episode. Safe from several threads.
class CheckWarning {
 public:
  explicit CheckWarning(std::string what) : what_(std::move(what)) {}
  void failed(const std::string& reason);
  void succeeded() { failing_.store(false); }

 private:
  const std::string what_;
  std::atomic<bool> failing_{false};
};

}  // namespace vantorix
