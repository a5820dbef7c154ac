// The launch-URL parser: never raises, names an action only for this agent's scheme, and hands
// out valid UTF-8 everywhere (names, values, action), which the reply writer accepts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/launch_url.h"
#include "config/settings.h"
#include "core/json_text.h"
#include "fuzz_check.h"

namespace {

bool lower_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (x != b[i]) return false;
  }
  return true;
}

// The scheme must open the URL once leading controls and spaces are gone (tabs and line
// breaks inside are dropped too).
bool starts_with_scheme(std::string_view url) {
  std::string cleaned;
  std::size_t i = 0;
  while (i < url.size() && static_cast<unsigned char>(url[i]) <= 0x20) ++i;
  for (; i < url.size(); ++i) {
    if (url[i] != '\t' && url[i] != '\r' && url[i] != '\n') cleaned += url[i];
  }
  const std::string_view scheme = vantorix::PROTOCOL;
  return cleaned.size() > scheme.size() && cleaned[scheme.size()] == ':' &&
         lower_equal(std::string_view(cleaned).substr(0, scheme.size()), scheme);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string url(reinterpret_cast<const char*>(data), size);
  const vantorix::LaunchRequest request = vantorix::parse_protocol_url(url);
  FUZZ_CHECK(request.params.is_object(), url);
  if (!request.action) {
    FUZZ_CHECK(request.params.empty(), url);
    return 0;
  }
  FUZZ_CHECK(starts_with_scheme(url), url);
  const std::string& action = *request.action;
  FUZZ_CHECK(vantorix::fuzz::valid_utf8(action), action);
  FUZZ_CHECK(action.find_first_of("?#\t\r\n") == std::string::npos, action);
  for (auto it = request.params.begin(); it != request.params.end(); ++it) {
    FUZZ_CHECK(vantorix::fuzz::valid_utf8(it.key()), it.key());
    const auto& v = it.value();
    if (v.is_string()) {
      FUZZ_CHECK(vantorix::fuzz::valid_utf8(v.get_ref<const std::string&>()), url);
    } else {
      FUZZ_CHECK(v.is_array() && v.size() >= 2, url);
      for (const auto& item : v) {
        FUZZ_CHECK(item.is_string() && vantorix::fuzz::valid_utf8(item.get<std::string>()), url);
      }
    }
  }
  // A forwarded token goes out through the reply writer, which throws on invalid UTF-8.
  (void)vantorix::to_reply_text(request.params);
  return 0;
}
