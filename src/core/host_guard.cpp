#include "core/host_guard.h"

#include <string_view>

#include "config/settings.h"
#include "core/ascii.h"

namespace vantorix {
namespace {

bool is_own_name(std::string_view name) {
  return name == "127.0.0.1" || name == "[::1]" || ascii_iequals(name, "localhost");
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
