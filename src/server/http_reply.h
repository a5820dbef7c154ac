#pragma once
#include <optional>
#include <string>

#include "core/json.h"

namespace vantorix {

std::string reason_phrase(int status);

// The CORS header lines; an absent or empty origin gives the first allowed origin.
std::string cors_header_lines(const std::optional<std::string>& origin);

// A complete JSON reply: status line, Content-Type, Content-Length, Connection: close, the CORS
// set, then the one-line JSON body.
std::string json_reply_bytes(const Json& data, int status,
                             const std::optional<std::string>& origin);

// The preflight answer: 200 with the CORS set, or 403 with none; no body, connection kept.
std::string preflight_reply_bytes(bool origin_ok, const std::optional<std::string>& origin);

// The HTTP layer's own error reply (malformed request, unsupported method): no CORS headers.
std::string layer_error_bytes(int status, const std::string& message);

}  // namespace vantorix
