#include "platforms/linux/mutter_displays.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

#include "platforms/linux/dbus_bus.h"
#include "platforms/linux/dbus_json.h"

namespace vantorix {
namespace {

using namespace std::chrono_literals;

// layout-mode: 1 logical (sizes in logical pixels), 2 physical.
constexpr int kLogicalLayout = 1;

[[noreturn]] void unreadable(const std::string& what) {
  throw std::runtime_error("mutter's display state is unreadable: " + what);
}

const Json& at(const Json& list, std::size_t i, const char* what) {
  if (!list.is_array() || list.size() <= i) unreadable(what);
  return list[i];
}

double number(const Json& v, const char* what) {
  if (!v.is_number()) unreadable(what);
  return v.get<double>();
}

// The monitor's spec (connector, vendor, product, serial) as one key.
std::string spec_key(const Json& spec) {
  if (!spec.is_array() || spec.empty() || !spec[0].is_string()) unreadable("monitor spec");
  return spec.dump();
}

struct Mode {
  double width = 0, height = 0;
};

// The current mode of each physical monitor, by spec.
std::vector<std::pair<std::string, Mode>> current_modes(const Json& monitors) {
  std::vector<std::pair<std::string, Mode>> out;
  if (!monitors.is_array()) unreadable("monitor list");
  for (const Json& monitor : monitors) {
    const std::string key = spec_key(at(monitor, 0, "monitor"));
    const Json& modes = at(monitor, 1, "modes");
    if (!modes.is_array()) unreadable("modes");
    for (const Json& mode : modes) {
      const Json& props = at(mode, 6, "mode");
      if (props.is_object() && props.value("is-current", false)) {
        out.push_back({key, Mode{number(at(mode, 1, "mode"), "width"),
                                 number(at(mode, 2, "mode"), "height")}});
      }
    }
  }
  return out;
}

}  // namespace

std::vector<MonitorEntry> parse_mutter_state(const Json& reply) {
  const Json& properties = at(reply, 3, "reply");
  const int layout_mode = properties.is_object() && properties.contains("layout-mode") &&
                                  properties["layout-mode"].is_number()
                              ? properties["layout-mode"].get<int>()
                              : kLogicalLayout;
  const auto modes = current_modes(at(reply, 1, "reply"));
  const Json& logical = at(reply, 2, "reply");
  if (!logical.is_array()) unreadable("logical monitor list");
  std::vector<MonitorEntry> entries;
  for (const Json& lm : logical) {
    const Json& specs = at(lm, 5, "logical monitor");
    if (!specs.is_array() || specs.empty()) continue;  // shown on no monitor
    MonitorEntry m;
    m.x = static_cast<std::int64_t>(number(at(lm, 0, "logical monitor"), "x"));
    m.y = static_cast<std::int64_t>(number(at(lm, 1, "logical monitor"), "y"));
    const double scale = number(at(lm, 2, "logical monitor"), "scale");
    const Json& transform = at(lm, 3, "logical monitor");
    const Json& primary = at(lm, 4, "logical monitor");
    m.primary = primary.is_boolean() && primary.get<bool>();
    m.name = at(specs[0], 0, "monitor spec").get<std::string>();
    m.outputs = static_cast<int>(specs.size());
    const std::string key = spec_key(specs[0]);
    for (const auto& [spec, mode] : modes) {
      if (spec != key) continue;
      double w = mode.width, h = mode.height;
      if (layout_mode == kLogicalLayout && scale > 0) {
        w /= scale;
        h /= scale;
      }
      // Transforms 1, 3, 5 and 7 turn the picture by 90 or 270 degrees.
      if (transform.is_number_integer() && transform.get<int>() % 2 == 1) std::swap(w, h);
      m.width = static_cast<std::int64_t>(std::lround(w));
      m.height = static_cast<std::int64_t>(std::lround(h));
      break;
    }
    entries.push_back(std::move(m));
  }
  return entries;
}

std::vector<MonitorEntry> read_mutter_monitors() {
  DbusBus bus = DbusBus::open_session(1s);
  DbusMessage reply = bus.call({"org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                                "org.gnome.Mutter.DisplayConfig", "GetCurrentState"},
                               2s, nullptr);
  return parse_mutter_state(dbus_message_json(reply.get()));
}

}  // namespace vantorix
