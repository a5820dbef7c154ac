#include "platforms/windows/display_topology.h"

#include <map>
#include <set>
#include <string>
#include <tuple>

namespace vantorix {
namespace {

// GDI device names compare without regard to case.
std::string folded(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

struct Source {
  std::set<std::uint32_t> targets;
  std::string device;
};

}  // namespace

std::vector<MonitorEntry> monitors_with_outputs(const std::vector<Win32Api::MonitorInfo>& monitors,
                                                const std::vector<Win32Api::DisplayPath>& paths) {
  std::vector<MonitorEntry> out;
  for (const Win32Api::MonitorInfo& m : monitors) {
    MonitorEntry e;
    e.name = m.device;
    e.x = m.left;
    e.y = m.top;
    e.width = m.right - m.left;
    e.height = m.bottom - m.top;
    e.primary = m.primary;
    out.push_back(std::move(e));
  }
  std::map<std::tuple<std::uint32_t, std::int32_t, std::uint32_t>, Source> sources;
  for (const Win32Api::DisplayPath& p : paths) {
    Source& s = sources[{p.adapter_low, p.adapter_high, p.source_id}];
    s.targets.insert(p.target_id);
    if (s.device.empty()) s.device = p.source_device;
  }
  for (const auto& [id, source] : sources) {
    MonitorEntry* owner = nullptr;
    if (source.device.empty()) {
      if (out.size() == 1) owner = &out.front();
    } else {
      for (MonitorEntry& e : out) {
        if (folded(e.name) == folded(source.device)) owner = &e;
      }
    }
    if (owner != nullptr && static_cast<int>(source.targets.size()) > owner->outputs) {
      owner->outputs = static_cast<int>(source.targets.size());
    }
  }
  return out;
}

}  // namespace vantorix
