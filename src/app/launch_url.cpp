#include "app/launch_url.h"

#include <stdexcept>
#include <string_view>

#include "config/settings.h"
#include "core/error_text.h"
#include "core/log_excerpt.h"
#include "core/logger.h"
#include "core/security.h"
#include "core/state.h"
#include "core/utf8.h"

namespace vantorix {
namespace {

struct UrlParts {
  std::string scheme, authority, path, query;
};

bool is_scheme_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

// The generic URL split: scheme ":" ["//" authority] path ["?" query] ["#" fragment].
UrlParts split_url(std::string url) {
  // Leading control characters and spaces are dropped, tabs and line breaks removed.
  std::size_t start = 0;
  while (start < url.size() && static_cast<unsigned char>(url[start]) <= 0x20) ++start;
  std::string cleaned;
  for (std::size_t i = start; i < url.size(); ++i) {
    if (url[i] != '\t' && url[i] != '\r' && url[i] != '\n') cleaned += url[i];
  }
  std::string_view rest = cleaned;
  UrlParts parts;
  std::size_t colon = rest.find(':');
  if (colon != std::string_view::npos && colon > 0 &&
      ((rest[0] >= 'a' && rest[0] <= 'z') || (rest[0] >= 'A' && rest[0] <= 'Z'))) {
    bool valid = true;
    for (std::size_t i = 0; i < colon; ++i) valid = valid && is_scheme_char(rest[i]);
    if (valid) {
      parts.scheme = to_lower(rest.substr(0, colon));
      rest.remove_prefix(colon + 1);
    }
  }
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    std::size_t end = rest.find_first_of("/?#");
    parts.authority = std::string(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    bool open = parts.authority.find('[') != std::string::npos;
    bool close = parts.authority.find(']') != std::string::npos;
    if (open != close) throw std::invalid_argument("Invalid IPv6 URL");
  }
  std::size_t hash = rest.find('#');
  if (hash != std::string_view::npos) rest = rest.substr(0, hash);
  std::size_t q = rest.find('?');
  if (q != std::string_view::npos) {
    parts.query = std::string(rest.substr(q + 1));
    rest = rest.substr(0, q);
  }
  parts.path = std::string(rest);
  return parts;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "+" is a space; percent-escapes are bytes decoded as UTF-8 with replacement.
std::string decode_component(std::string_view s) {
  std::string bytes;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      bytes += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 &&
               hex_value(s[i + 2]) >= 0) {
      bytes += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else {
      bytes += s[i];
    }
  }
  return decode_utf8_lossy(bytes);
}

Json parse_query(std::string_view query) {
  Json params = Json::object();
  while (true) {
    std::size_t amp = query.find('&');
    std::string_view piece = query.substr(0, amp);
    std::size_t eq = piece.find('=');
    if (eq != std::string_view::npos && eq + 1 < piece.size()) {
      std::string name = decode_component(piece.substr(0, eq));
      std::string value = decode_component(piece.substr(eq + 1));
      auto it = params.find(name);
      if (it == params.end()) {
        params[name] = value;
      } else if (it->is_array()) {
        it->push_back(value);
      } else {
        *it = Json::array({*it, value});
      }
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return params;
}

std::string trim_slashes(std::string_view s) {
  while (!s.empty() && s.front() == '/') s.remove_prefix(1);
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

LaunchRequest parse_protocol_url(const std::optional<std::string>& url) {
  if (!url || url->empty()) return {};
  try {
    UrlParts parts = split_url(decode_utf8_lossy(*url));
    if (parts.scheme != PROTOCOL) return {};
    LaunchRequest out;
    out.action = parts.authority.empty() ? trim_slashes(parts.path) : parts.authority;
    if (!parts.query.empty()) out.params = parse_query(parts.query);
    return out;
  } catch (...) {
    log("  Warning: Protocol URL parse error: " +
        excerpt_for_log(error_text(std::current_exception())));
    return {};
  }
}

void handle_protocol_launch(const std::string& url) {
  try {
    LaunchRequest request = parse_protocol_url(url);
    if (!request.action) return;
    log("  Launched from browser - Action: " + excerpt_for_log(*request.action));
    if (*request.action != "start") return;
    Json token = nullptr;
    if (request.params.contains("session_token")) {
      token = request.params["session_token"];
    } else if (request.params.contains("token")) {
      token = request.params["token"];
    }
    // The secret stays inside the session state: never logged or handed out here.
    state().start_exam(token, generate_session_secret());
    log("  Auto-started exam session");
  } catch (...) {
    log("  Warning: Protocol launch failed: " +
        excerpt_for_log(error_text(std::current_exception())));
  }
}

}  // namespace vantorix
