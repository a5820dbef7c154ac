#pragma once
#include <vector>

#include "core/json.h"
#include "rules/display_layout.h"

namespace vantorix {

// The logical monitors of mutter's org.gnome.Mutter.DisplayConfig.GetCurrentState reply, given
// as dbus_message_json reads it: [serial, monitors, logical_monitors, properties]. Each logical
// monitor is one entry, named after its first connector, sized by that monitor's current mode
// (divided by the scale in the logical layout mode, turned for a 90 or 270 degree transform);
// a logical monitor shown on two monitors is a mirror (`outputs` 2). Throws std::runtime_error
// when the reply does not have that shape.
std::vector<MonitorEntry> parse_mutter_state(const Json& reply);

// Asks mutter over the session bus (read-only, bounded). Throws DbusError or std::runtime_error.
std::vector<MonitorEntry> read_mutter_monitors();

}  // namespace vantorix
