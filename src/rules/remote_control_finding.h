#pragma once
#include <string>
#include <vector>

namespace vantorix {

// Whether someone else sees or controls this desktop; each evidence text names what was read
// and what it said. `checked` is false when no check could run at all.
struct RemoteControlFinding {
  bool detected = false;
  bool checked = false;
  std::vector<std::string> evidence;
};

}  // namespace vantorix
