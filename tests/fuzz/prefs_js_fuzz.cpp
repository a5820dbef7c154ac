// Firefox's prefs.js and user.js reader: any bytes give a result without a fault; only wanted
// names come back; a boolean is "true" or "false", an integer decimal digits; and a value
// found, written back as a user_pref line, reads as itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "rules/prefs_js.h"

namespace {

const std::vector<std::string_view> kWanted = {"browser.ml.chat.provider", "a", ""};

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& [name, value] : vantorix::parse_user_prefs(text, kWanted)) {
    FUZZ_CHECK(name == kWanted[0] || name == kWanted[1] || name == kWanted[2], name);
    using Kind = vantorix::PrefValue::Kind;
    if (value.kind == Kind::kBool)
      FUZZ_CHECK(value.text == "true" || value.text == "false", value.text);
    if (value.kind == Kind::kInt) {
      const std::string digits = value.text.substr(value.text[0] == '-' ? 1 : 0);
      FUZZ_CHECK(!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos,
                 value.text);
    }
    const std::string line = "user_pref(" + quoted(name) + ", " +
                             (value.kind == Kind::kString ? quoted(value.text) : value.text) +
                             ");\n";
    const auto back = vantorix::parse_user_prefs(line, kWanted);
    FUZZ_CHECK(back.size() == 1 && back.begin()->second.text == value.text &&
                   back.begin()->second.kind == value.kind,
               line);
  }
  return 0;
}
