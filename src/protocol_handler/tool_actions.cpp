#include "protocol_handler/tool_actions.h"

#include <stdexcept>
#include <system_error>

#include "core/json.h"
#include "protocol_handler/protocol_handler.h"

namespace vantorix::protocol_handler {
namespace {

std::string info_value(const Json& v) {
  if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
  if (v.is_string()) return v.get<std::string>();
  return v.dump();
}

// Registering a path that holds no agent would leave a scheme that launches nothing.
void require_agent(const std::filesystem::path& agent_exe) {
  if (agent_exe.empty()) throw std::runtime_error("cannot tell where the agent is installed");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(agent_exe, ec)) {
    throw std::runtime_error("agent executable not found: " + agent_exe.string());
  }
}

}  // namespace

std::filesystem::path agent_beside(const std::filesystem::path& tool_exe) {
  std::filesystem::path agent = tool_exe;
  agent.replace_filename("vantorix-agent" + tool_exe.extension().string());
  return agent;
}

int run_tool_action(const ToolRun& run, std::ostream& out, std::ostream& err) {
  try {
    if (!run.agent_exe.empty()) set_agent_executable(run.agent_exe.string());
    if (run.action == "register") {
      require_agent(run.agent_exe);
      register_protocol(run.protocol);
    } else if (run.action == "unregister") {
      unregister_protocol(run.protocol);
    } else if (run.action == "check") {
      const bool registered = is_protocol_registered(run.protocol);
      out << "Protocol '" << run.protocol
          << "://': " << (registered ? "Registered" : "Not registered") << "\n";
    } else if (run.action == "info") {
      const Json info = get_registration_info(run.protocol);
      out << "Registration info:\n";
      for (const auto& [key, value] : info.items()) {
        out << "  " << key << ": " << info_value(value) << "\n";
      }
    } else {
      throw std::invalid_argument("unknown action: " + run.action);
    }
    out.flush();
    return 0;
  } catch (const std::exception& e) {
    out.flush();
    err << "Error: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace vantorix::protocol_handler
