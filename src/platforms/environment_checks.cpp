#include "platforms/environment_checks.h"

#include "core/log_excerpt.h"
#include "core/logger.h"

namespace vantorix {

void CheckWarning::failed(const std::string& reason) {
  if (failing_.exchange(true)) return;
  log("  Warning: " + what_ + " check failed: " + excerpt_for_log(reason));
}

}  // namespace vantorix
