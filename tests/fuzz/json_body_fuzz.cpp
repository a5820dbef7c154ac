// The JSON body reader: it may only fail with std::runtime_error, never accepts nesting beyond
// its limit, and whatever it accepts survives both writers unchanged.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "core/json_text.h"
#include "fuzz_check.h"

namespace {

using vantorix::Json;

constexpr int kMaxDepth = vantorix::kMaxRequestJsonDepth;

int depth_of(const Json& value) {
  if (!value.is_structured() || value.empty()) return value.is_structured() ? 1 : 0;
  int deepest = 0;
  for (const auto& item : value) deepest = std::max(deepest, depth_of(item));
  return deepest + 1;
}

bool ascii_only(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Json value;
  try {
    value = vantorix::parse_json(text, kMaxDepth);
  } catch (const std::runtime_error& e) {
    return 0;  // the documented failure
  } catch (const std::exception& e) {
    FUZZ_CHECK(false, std::string(typeid(e).name()) + ": " + e.what());
  }
  // The limit counts open arrays and objects; a plain value adds no level.
  FUZZ_CHECK(depth_of(value) <= kMaxDepth, text);

  const std::string reply = vantorix::to_reply_text(value);
  FUZZ_CHECK(ascii_only(reply), reply);
  FUZZ_CHECK(reply.find('\n') == std::string::npos, reply);
  FUZZ_CHECK(vantorix::parse_json(reply, kMaxDepth) == value, reply);

  const std::string file = vantorix::to_file_text(value);
  FUZZ_CHECK(ascii_only(file), file);
  FUZZ_CHECK(vantorix::parse_json(file, kMaxDepth) == value, file);
  return 0;
}
