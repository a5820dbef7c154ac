#include "core/host_guard.h"

#include <string_view>

#include "config/settings.h"

namespace vantorix {
namespace {

bool iequals_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

bool is_own_name(std::string_view name) {
  return name == "127.0.0.1" || name == "[::1]" || iequals_ascii(name, "localhost");
}

}  // namespace

GuardResult validate_host(const std::optional<std::string>& host) {
  if (!host || host->empty()) return {};
  std::string_view h = *host;
  // The port follows the last colon outside the brackets of an IPv6 literal.
  const std::size_t bracket = h.rfind(']');
  const std::size_t colon = h.rfind(':');
  std::string_view name = h;
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    if (h.substr(colon + 1) != std::to_string(PORT)) return {false, kHostRefused};
    name = h.substr(0, colon);
  }
  if (!is_own_name(name)) return {false, kHostRefused};
  return {};
}

}  // namespace vantorix
