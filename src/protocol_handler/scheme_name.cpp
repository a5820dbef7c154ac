#include "protocol_handler/scheme_name.h"

namespace vantorix::protocol_handler {
namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool is_valid_scheme_name(std::string_view name) {
  if (name.empty() || !is_ascii_letter(name.front())) return false;
  for (char c : name.substr(1)) {
    if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.') {
      return false;
    }
  }
  return true;
}

}  // namespace vantorix::protocol_handler
