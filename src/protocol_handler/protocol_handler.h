#pragma once
#include <string>

#include "core/json.h"

namespace vantorix::protocol_handler {

// The one way the agent registers its URL scheme; each call forwards to get_platform().
// Errors of the back-end pass through unchanged.
std::string get_exe_path();
bool register_protocol(const std::string& protocol = "vantorix");
bool unregister_protocol(const std::string& protocol = "vantorix");
bool is_protocol_registered(const std::string& protocol = "vantorix");
bool ensure_protocol_registered(const std::string& protocol = "vantorix");
// {registered, current_exe, platform}
Json get_registration_info(const std::string& protocol = "vantorix");

// Names the executable that registration points the scheme at, in place of the running one.
// The registration tool names the agent installed beside it, so the scheme never launches the
// tool itself.
void set_agent_executable(const std::string& path);

}  // namespace vantorix::protocol_handler

namespace vantorix::protocol_handler {
// False when the build leaves the desktop components out: the agent then uses neither the
// facade nor the tray.
bool available();
// Names what is missing when !available(), for the start-up warning.
std::string unavailable_reason();
}  // namespace vantorix::protocol_handler
