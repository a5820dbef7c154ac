#pragma once

namespace vantorix {

// The agent's entry point: admission, set-up, serving, clean-up. Returns after the orderly
// clean-up; other ends of the process exit directly with their status.
void agent_main(int argc, char** argv);

// True when a TCP connection to 127.0.0.1:port succeeds within 1 second.
bool is_port_in_use(int port);

}  // namespace vantorix
