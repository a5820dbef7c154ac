#pragma once
#include <optional>
#include <string>

namespace vantorix {

// The executable that URL-scheme registration should name instead of the running one. The
// registration tool sets it so that the scheme always launches the agent, never the tool.
// Back-ends read it in get_exe_path().
std::optional<std::string> agent_executable_override();
void set_agent_executable_override(std::string path);

}  // namespace vantorix
