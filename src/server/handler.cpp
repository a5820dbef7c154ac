#include "server/handler.h"

#include <boost/beast/core/string.hpp>
#include <stdexcept>

#include "config/settings.h"
#include "core/error_text.h"
#include "core/host_guard.h"
#include "core/json_release.h"
#include "core/json_text.h"
#include "core/log_excerpt.h"
#include "core/logger.h"
#include "core/security.h"
#include "core/state.h"
#include "server/connection_activity.h"
#include "server/http_reply.h"

namespace vantorix {
namespace {

// Header values arrive already trimmed by the request reader.
std::size_t parse_content_length(const std::optional<std::string>& value) {
  if (!value) return 0;
  std::string_view v = *value;
  bool digits = !v.empty();
  for (char c : v) digits = digits && c >= '0' && c <= '9';
  if (!digits)
    throw std::runtime_error("Invalid Content-Length: '" + excerpt_for_log(*value, 64) + "'");
  std::size_t n = 0;
  for (char c : v) {
    if (n > kMaxBodyBytes) break;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  if (n > kMaxBodyBytes) {
    throw std::runtime_error("Request body too large (limit " + std::to_string(kMaxBodyBytes) +
                             " bytes)");
  }
  return n;
}

// Every Host line must name the agent: a second one must not slip a hostile name past the first.
bool host_allowed(const RequestHead& head) {
  for (const auto& [name, value] : head.headers) {
    if (boost::beast::iequals(name, "Host") && !validate_host(value).ok) return false;
  }
  return true;
}

}  // namespace

// A request body may be as large as the limit allows; it is freed the cheap way.
SafeHandler::~SafeHandler() { release_json(body_); }

void SafeHandler::refuse_host() {
  // An announced body is taken in first (unparsed), so that closing with unread bytes does not
  // reset the connection before the client has read the refusal.
  try {
    std::size_t length = parse_content_length(head_.header("Content-Length"));
    if (head_.method == "POST" && length > 0) read_body(sock_, buffer_, length);
  } catch (...) {
  }
  _error(kHostRefused, 403, _get_origin());
}

void SafeHandler::handle() {
  // A new connection is registered as waiting when it is accepted; later requests on it wait
  // again from the end of the one before.
  bool first = true;
  for (;;) {
    if (!first) connection_awaits_request();
    first = false;
    HeadOutcome outcome = read_request_head(sock_, buffer_);
    if (outcome.kind == HeadOutcome::Kind::closed) return;
    if (outcome.kind == HeadOutcome::Kind::error) {
      boost::system::error_code ec;
      sock_.write_all(layer_error_bytes(outcome.status, outcome.message), ec);
      return;
    }
    head_ = std::move(outcome.head);
    if (!host_allowed(head_)) {
      refuse_host();
      return;
    }
    const std::string& method = head_.method;
    // A POST is complete only once its body has arrived (do_POST).
    if (method != "POST" && !connection_serves_request()) return;
    if (method == "OPTIONS") {
      do_OPTIONS();
      if (head_.close_connection) return;
      continue;
    }
    if (method == "GET") {
      do_GET();
    } else if (method == "POST") {
      do_POST();
    } else {
      boost::system::error_code ec;
      sock_.write_all(layer_error_bytes(501, "Unsupported method ('" + method + "')"), ec);
    }
    return;  // every JSON reply closes the connection
  }
}

void SafeHandler::_json(const Json& data, int status, const std::optional<std::string>& origin) {
  try {
    send_reply(json_reply_bytes(data, status, origin));
  } catch (...) {
    // The reply could not be made; nothing is sent.
  }
}

void SafeHandler::send_reply(std::string_view bytes) {
  boost::system::error_code ec;
  sock_.write_all(bytes, ec);  // the client may have gone away; nothing more is sent
}

void SafeHandler::_error(const std::string& message, int status,
                         const std::optional<std::string>& origin) {
  Json data = Json::object();
  data["error"] = message;
  data["success"] = false;
  _json(data, status, origin);
}

SafeHandler::Validation SafeHandler::_validate_request(bool require_secret) {
  Validation v;
  v.origin = _get_origin();
  GuardResult o = validate_origin(v.origin);
  if (!o.ok) return {false, o.error, v.origin};
  const std::string& key = head_.target;
  // Only an allowed origin or none gets here: a refused origin was answered above, uncounted.
  if (!rate_limiter().is_allowed(key, rate_limit_for(key), request_source(v.origin))) {
    return {false, "Rate limit exceeded", v.origin};
  }
  if (require_secret) {
    StateSnapshot s = state().snapshot();
    GuardResult g = validate_secret(_get_secret(), s.session_secret, s.exam_active);
    if (!g.ok) return {false, g.error, v.origin};
  }
  return v;
}

void SafeHandler::do_OPTIONS() {
  auto origin = _get_origin();
  bool ok = validate_origin(origin).ok;
  boost::system::error_code ec;
  sock_.write_all(preflight_reply_bytes(ok, origin), ec);
  if (ec) head_.close_connection = true;
}

void SafeHandler::do_GET() {
  const std::string& t = head_.target;
  try {
    if (t == "/discover" || t == "/ping") {
      handle_discover();
    } else if (t == "/health") {
      handle_health();
    } else if (t == "/coverage") {
      handle_coverage();
    } else if (t == "/environment") {
      handle_environment();
    } else if (t == "/browsers") {
      handle_browsers();
    } else if (t == "/status") {
      handle_status();
    } else if (t == "/detailed") {
      handle_detailed();
    } else if (t.rfind("/exam/", 0) == 0) {
      handle_exam();
    } else {
      _error("Not found", 404);
    }
  } catch (...) {
    log("  ❌ GET error: " + excerpt_for_log(error_text(std::current_exception())));
    _error("Internal error", 500);
  }
}

void SafeHandler::read_post_body() {
  body_ = Json::object();
  std::size_t length = parse_content_length(head_.header("Content-Length"));
  if (length == 0) return;
  body_ = parse_json(read_body(sock_, buffer_, length));
}

void SafeHandler::do_POST() {
  try {
    read_post_body();
    if (!connection_serves_request()) return;  // dropped while its body arrived: runs nothing
    const std::string& t = head_.target;
    if (t == "/start") {
      handle_start();
    } else if (t == "/stop") {
      handle_stop();
    } else if (t == "/register-protocol") {
      handle_register_protocol();
    } else {
      _error("Not found", 404);
    }
  } catch (...) {
    log("  ❌ POST error: " + excerpt_for_log(error_text(std::current_exception())));
    _error("Internal error", 500);
  }
}

void serve_connection(int fd) {
  TimedSocket sock(fd, kConnectionTimeout);
  try {
    SafeHandler handler(sock);
    handler.handle();
  } catch (...) {
  }
  // The server's connection thread shuts the socket down and closes it.
  sock.release();
}

}  // namespace vantorix
