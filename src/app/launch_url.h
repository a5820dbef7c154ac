#pragma once
#include <optional>
#include <string>
#include <utility>

#include "core/json.h"

namespace vantorix {

// (action, params): action null when the URL is not one of this agent's launch URLs; params maps
// each name to its text, or to the list of its texts when it repeats, in first-seen order.
struct LaunchRequest {
  std::optional<std::string> action;
  Json params = Json::object();
};

LaunchRequest parse_protocol_url(const std::optional<std::string>& url);

// Starts a session for a "start" URL (first agent); never raises.
void handle_protocol_launch(const std::string& url);

// Forwards a "start" URL's session_token to the running agent as one POST /start; never raises.
bool notify_existing_instance(const std::string& url, int port);

}  // namespace vantorix
