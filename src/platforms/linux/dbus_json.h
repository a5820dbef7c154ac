#pragma once
#include <systemd/sd-bus.h>

#include "core/json.h"

namespace vantorix {

// A message's remaining arguments as one JSON list: structures and arrays as lists,
// dictionaries (a{..}) as objects keyed by their keys' text, variants as the value they hold,
// object paths and signatures as text. Pure data, so that a reply can be parsed by a function
// that tests feed with recorded replies. Throws DbusError on a malformed message or nesting
// deeper than 32.
Json dbus_message_json(sd_bus_message* m);

}  // namespace vantorix
