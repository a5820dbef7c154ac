#pragma once
#include <string_view>

namespace vantorix {

// The tray helper's end of the socket to the agent, inherited as this descriptor.
inline constexpr int kAgentFd = 3;

// True when kAgentFd is a socket: the helper was started by the agent.
bool agent_link_present();

// Sends one message to the agent; false once the agent has gone. In the helper, log() also
// goes this way, so the agent writes the entry to its console and log file.
bool send_to_agent(std::string_view word, std::string_view argument = {});

}  // namespace vantorix
