#include "platforms/agent_port_probe.h"

#include <atomic>

namespace vantorix {
namespace {
std::atomic<AgentPortProbe> g_probe{nullptr};
}

void set_agent_port_probe(AgentPortProbe probe) { g_probe.store(probe); }

bool agent_port_answers() {
  AgentPortProbe probe = g_probe.load();
  return probe != nullptr && probe();
}

}  // namespace vantorix
