#include "server/http_reply.h"

#include <string_view>

#include "config/settings.h"
#include "core/json_text.h"

namespace vantorix {

std::string reason_phrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 409:
      return "Conflict";
    case 414:
      return "Request-URI Too Long";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 505:
      return "HTTP Version Not Supported";
    default:
      return "Unknown";
  }
}

namespace {

void append_status_line(std::string& out, int status) {
  out += "HTTP/1.1 ";
  out += std::to_string(status);
  out += ' ';
  out += reason_phrase(status);
  out += "\r\n";
}

// The CORS lines after the origin's, the same in every reply.
constexpr std::string_view kCorsRest =
    "Access-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
    "Access-Control-Allow-Headers: Content-Type, X-Requested-With, X-Agent-Secret, "
    "X-Request-Timestamp, X-Tab-Id\r\n"
    "Access-Control-Max-Age: 86400\r\n"
    "Access-Control-Allow-Credentials: true\r\n";

void append_cors_lines(std::string& out, const std::optional<std::string>& origin) {
  const std::string& allow = (origin && !origin->empty()) ? *origin : ALLOWED_ORIGINS[0];
  out += "Access-Control-Allow-Origin: ";
  out += allow;
  out += "\r\n";
  out += kCorsRest;
}

}  // namespace

std::string cors_header_lines(const std::optional<std::string>& origin) {
  std::string out;
  append_cors_lines(out, origin);
  return out;
}

std::string json_reply_bytes(const Json& data, int status,
                             const std::optional<std::string>& origin) {
  const std::string body = to_reply_text(data);
  std::string out;
  // One allocation: the head is a few hundred bytes beside the body.
  out.reserve(body.size() + kCorsRest.size() + 256 + (origin ? origin->size() : 0));
  append_status_line(out, status);
  out += "Content-Type: application/json\r\n";
  out += "Content-Length: ";
  out += std::to_string(body.size());
  out += "\r\n";
  out += "Connection: close\r\n";
  append_cors_lines(out, origin);
  out += "\r\n";
  out += body;
  return out;
}

std::string preflight_reply_bytes(bool origin_ok, const std::optional<std::string>& origin) {
  std::string out;
  out.reserve(kCorsRest.size() + 128 + (origin ? origin->size() : 0));
  append_status_line(out, origin_ok ? 200 : 403);
  if (origin_ok) append_cors_lines(out, origin);
  out += "Content-Length: 0\r\n\r\n";
  return out;
}

std::string layer_error_bytes(int status, const std::string& message) {
  std::string body = "Error " + std::to_string(status) + ": " + message + "\n";
  std::string out;
  append_status_line(out, status);
  out += "Content-Type: text/plain; charset=utf-8\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  out += "Connection: close\r\n\r\n";
  out += body;
  return out;
}

}  // namespace vantorix
