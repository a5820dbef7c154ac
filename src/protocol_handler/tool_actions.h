#pragma once
#include <array>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

namespace vantorix::protocol_handler {

// The registration tool's actions, in the order its help lists them.
inline constexpr std::array<std::string_view, 4> TOOL_ACTIONS{"register", "unregister", "check",
                                                              "info"};

// One parsed command line of the registration tool.
struct ToolRun {
  std::string action;    // one of TOOL_ACTIONS
  std::string protocol;  // a valid scheme name
  // The agent the scheme must launch; empty when the tool cannot tell where it is installed.
  std::filesystem::path agent_exe;
};

// Performs the action and prints its own lines on `out`. Returns the exit status: 0 after the
// action, whatever register/unregister answered; 1 with the error on `err` when the action
// fails with an error.
int run_tool_action(const ToolRun& run, std::ostream& out, std::ostream& err);

// The agent's executable installed beside `tool_exe` (same folder and extension).
std::filesystem::path agent_beside(const std::filesystem::path& tool_exe);

}  // namespace vantorix::protocol_handler
