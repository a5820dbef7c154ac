#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/json.h"

namespace vantorix {

// One display in use, in the desktop's coordinates.
struct MonitorEntry {
  std::string name;
  std::int64_t x = 0, y = 0, width = 0, height = 0;
  bool primary = false;
  int outputs = 1;        // connectors fed this monitor's picture
  std::string mirror_of;  // the monitor whose picture this one repeats; empty when its own

  bool operator==(const MonitorEntry&) const = default;
};

// The displays as one system call or program reported them.
struct DisplayLayout {
  std::vector<MonitorEntry> monitors;
  std::string source = "none";  // what answered, or "none" when nothing could

  // Displays in use: the outputs fed by every monitor.
  int count() const;
  // Some display shows the same picture as another: two monitors with the same rectangle, one
  // monitor fed to more than one output, or one that names another as its source.
  bool mirrored() const;
};

// {count, mirrored, monitors: [{name, x, y, width, height, primary}], source}
Json displays_record(const DisplayLayout& layout);

}  // namespace vantorix
