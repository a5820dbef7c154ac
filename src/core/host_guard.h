#pragma once
#include <optional>
#include <string>

#include "core/security.h"

namespace vantorix {

// Does the request's Host name the agent itself? A page on a hostile name that resolves to the
// loopback address is same-origin with the agent and sends no Origin header; its Host still
// carries that name. Allowed: 127.0.0.1, localhost (any letter case) and [::1], each bare or
// with the agent's port; a request without Host (HTTP/1.0 tools) or with an empty one passes.
// Anything else, trailing dots and other spellings of the loopback address included, is refused
// with "Host not allowed".
inline constexpr const char* kHostRefused = "Host not allowed";
GuardResult validate_host(const std::optional<std::string>& host);

}  // namespace vantorix
