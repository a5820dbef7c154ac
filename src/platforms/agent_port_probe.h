#pragma once

namespace vantorix {

// Whether another agent already answers on the API port. The app sets the probe at start-up (it
// owns the sockets); until then, and in tests, nothing answers.
using AgentPortProbe = bool (*)();
void set_agent_port_probe(AgentPortProbe probe);
bool agent_port_answers();

}  // namespace vantorix
