#pragma once
// Records are insertion-ordered JSON objects: their member order is the wire order.
#include <nlohmann/json.hpp>

namespace vantorix {
using Json = nlohmann::ordered_json;
}  // namespace vantorix
