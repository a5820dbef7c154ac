#include "rules/url_host.h"

#include <array>

#include "core/ascii.h"

namespace vantorix {
namespace {

constexpr std::array<std::string_view, 5> kNetworkSchemes{"http", "https", "ws", "wss", "ftp"};

// The longest host kept: a DNS name has at most 253 characters; anything longer is not a host.
constexpr std::size_t kMaxHost = 255;

}  // namespace

std::string url_host(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos) return "";
  const std::string_view scheme = url.substr(0, colon);
  bool network = false;
  for (std::string_view s : kNetworkSchemes) network = network || ascii_iequals(scheme, s);
  if (!network) return "";
  std::string_view rest = url.substr(colon + 1);
  // Browsers read a backslash as a slash in these schemes.
  if (rest.size() < 2 || (rest[0] != '/' && rest[0] != '\\') || (rest[1] != '/' && rest[1] != '\\'))
    return "";
  rest.remove_prefix(2);
  const std::size_t end = rest.find_first_of("/\\?#");
  std::string_view authority = rest.substr(0, end);
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return "";
    host = host.substr(0, close + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  if (host.empty() || host.size() > kMaxHost) return "";
  std::string out;
  out.reserve(host.size());
  for (char c : host) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return "";
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  }
  return out;
}

}  // namespace vantorix
