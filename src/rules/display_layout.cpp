#include "rules/display_layout.h"

namespace vantorix {

int DisplayLayout::count() const {
  int n = 0;
  for (const MonitorEntry& m : monitors) n += m.outputs;
  return n;
}

bool DisplayLayout::mirrored() const {
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const MonitorEntry& a = monitors[i];
    if (a.outputs > 1 || !a.mirror_of.empty()) return true;
    for (std::size_t j = i + 1; j < monitors.size(); ++j) {
      const MonitorEntry& b = monitors[j];
      if (a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height) return true;
    }
  }
  return false;
}

Json displays_record(const DisplayLayout& layout) {
  Json record = Json::object();
  record["count"] = layout.count();
  record["mirrored"] = layout.mirrored();
  Json list = Json::array();
  for (const MonitorEntry& m : layout.monitors) {
    Json item = Json::object();
    item["name"] = m.name;
    item["x"] = m.x;
    item["y"] = m.y;
    item["width"] = m.width;
    item["height"] = m.height;
    item["primary"] = m.primary;
    list.push_back(std::move(item));
  }
  record["monitors"] = std::move(list);
  record["source"] = layout.source;
  return record;
}

}  // namespace vantorix
