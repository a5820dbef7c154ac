#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vantorix {

// One value of a Firefox preference as prefs.js writes it.
struct PrefValue {
  enum class Kind { kBool, kInt, kString };
  Kind kind = Kind::kString;
  std::string text;  // "true"/"false", the decimal number, or the string's characters
};

// Reads the `user_pref("name", value);` lines of a prefs.js or user.js text and keeps those
// whose name is in `wanted` (a later line wins, as it does in Firefox). Nothing is evaluated:
// every other line, and any line whose value is not a plain string, integer or boolean
// literal, is skipped. Linear in the text.
std::map<std::string, PrefValue> parse_user_prefs(std::string_view text,
                                                  const std::vector<std::string_view>& wanted);

}  // namespace vantorix
