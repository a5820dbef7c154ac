#include "platforms/linux/dbus_json.h"

#include <string>

#include "platforms/linux/dbus_bus.h"

namespace vantorix {
namespace {

constexpr int kMaxDepth = 32;

void check(int r, const char* what) {
  if (r < 0) throw DbusError(dbus_failure(std::string("unreadable D-Bus reply: ") + what, r));
}

Json read_value(sd_bus_message* m, char type, const char* contents, int depth);

// The values up to the end of the current container.
Json read_sequence(sd_bus_message* m, int depth) {
  if (depth > kMaxDepth) throw DbusError("unreadable D-Bus reply: nested too deep");
  Json list = Json::array();
  for (;;) {
    char type = 0;
    const char* contents = nullptr;
    int r = sd_bus_message_peek_type(m, &type, &contents);
    check(r, "type");
    if (r == 0) break;
    list.push_back(read_value(m, type, contents, depth));
  }
  return list;
}

Json read_container(sd_bus_message* m, char type, const char* contents, int depth) {
  check(sd_bus_message_enter_container(m, type, contents), "container");
  Json value;
  if (type == SD_BUS_TYPE_ARRAY && contents != nullptr && contents[0] == '{') {
    value = Json::object();
    Json entries = read_sequence(m, depth + 1);
    for (auto& entry : entries) {
      if (!entry.is_array() || entry.size() != 2) continue;
      std::string key = entry[0].is_string() ? entry[0].get<std::string>() : entry[0].dump();
      value[key] = std::move(entry[1]);
    }
  } else {
    value = read_sequence(m, depth + 1);
    if (type == SD_BUS_TYPE_VARIANT) value = value.empty() ? Json() : std::move(value[0]);
  }
  check(sd_bus_message_exit_container(m), "container end");
  return value;
}

template <class T>
T read_basic(sd_bus_message* m, char type) {
  T v{};
  check(sd_bus_message_read_basic(m, type, &v), "value");
  return v;
}

Json read_value(sd_bus_message* m, char type, const char* contents, int depth) {
  switch (type) {
    case SD_BUS_TYPE_ARRAY:
    case SD_BUS_TYPE_STRUCT:
    case SD_BUS_TYPE_DICT_ENTRY:
    case SD_BUS_TYPE_VARIANT:
      return read_container(m, type, contents, depth);
    case SD_BUS_TYPE_BOOLEAN:
      return read_basic<int>(m, type) != 0;
    case SD_BUS_TYPE_BYTE:
      return read_basic<std::uint8_t>(m, type);
    case SD_BUS_TYPE_INT16:
      return read_basic<std::int16_t>(m, type);
    case SD_BUS_TYPE_UINT16:
      return read_basic<std::uint16_t>(m, type);
    case SD_BUS_TYPE_INT32:
      return read_basic<std::int32_t>(m, type);
    case SD_BUS_TYPE_UINT32:
      return read_basic<std::uint32_t>(m, type);
    case SD_BUS_TYPE_INT64:
      return read_basic<std::int64_t>(m, type);
    case SD_BUS_TYPE_UINT64:
      return read_basic<std::uint64_t>(m, type);
    case SD_BUS_TYPE_DOUBLE:
      return read_basic<double>(m, type);
    case SD_BUS_TYPE_STRING:
    case SD_BUS_TYPE_OBJECT_PATH:
    case SD_BUS_TYPE_SIGNATURE: {
      const char* text = read_basic<const char*>(m, type);
      return std::string(text != nullptr ? text : "");
    }
    case SD_BUS_TYPE_UNIX_FD:
      read_basic<int>(m, type);
      return nullptr;
    default:
      throw DbusError(std::string("unreadable D-Bus reply: type ") + type);
  }
}

}  // namespace

Json dbus_message_json(sd_bus_message* m) { return read_sequence(m, 0); }

}  // namespace vantorix
