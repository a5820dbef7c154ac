#pragma once
#include <atomic>
#include <string>

#include "rules/display_layout.h"
#include "rules/remote_control_finding.h"
#include "rules/virtual_machine_rule.h"

namespace vantorix {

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
