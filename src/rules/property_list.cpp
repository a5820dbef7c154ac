#include "rules/property_list.h"

namespace vantorix {

const PlistValue* PlistValue::member(std::string_view key) const {
  if (kind != Kind::kDict) return nullptr;
  const PlistValue* found = nullptr;
  for (const auto& [name, value] : members) {
    if (name == key) found = &value;
  }
  return found;
}

PropertyList read_property_list(std::string_view bytes) {
  if (bytes.substr(0, 6) == "bplist") return read_binary_property_list(bytes);
  return read_xml_property_list(bytes);
}

}  // namespace vantorix
