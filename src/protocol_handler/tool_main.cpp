// vantorix-protocol: registers, removes and inspects the agent's URL scheme by hand.
#include <CLI/CLI.hpp>
#include <iostream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "core/exe_path.h"
#include "core/process_setup.h"
#include "protocol_handler/scheme_name.h"
#include "protocol_handler/tool_actions.h"

namespace ph = vantorix::protocol_handler;

int main(int argc, char** argv) {
  CLI::App app{"Vantorix Protocol Handler"};
  ph::ToolRun run;
  run.protocol = std::string(vantorix::PROTOCOL);

  const std::vector<std::string> actions(ph::TOOL_ACTIONS.begin(), ph::TOOL_ACTIONS.end());
  app.add_option("action", run.action, "Action to perform")
      ->required()
      ->check(CLI::IsMember(actions));
  // The name goes into file contents and command arguments: only real scheme names pass.
  const CLI::Validator scheme_name(
      [](std::string& name) -> std::string {
        if (ph::is_valid_scheme_name(name)) return {};
        return "not a valid URL scheme name: '" + name +
               "' (a letter, then letters, digits, '+', '-' or '.')";
      },
      "SCHEME");
  app.add_option("--protocol", run.protocol, "Protocol name")
      ->capture_default_str()
      ->check(scheme_name);

  vantorix::prepare_process();
  std::vector<std::string> args = vantorix::command_line_arguments(argc, argv);
  std::vector<const char*> arg_ptrs;
  for (const std::string& a : args) arg_ptrs.push_back(a.c_str());
  try {
    app.parse(static_cast<int>(arg_ptrs.size()), arg_ptrs.data());
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
    // A refused command line: the usage line and the reason, status 2 as command-line tools do.
    std::string names;
    for (const auto& a : actions) names += (names.empty() ? "" : ",") + a;
    std::cerr << "Usage: vantorix-protocol [--protocol NAME] {" << names << "}\n"
              << "vantorix-protocol: error: " << e.what() << "\n";
    return 2;
  }

  // The scheme must launch the agent installed beside this tool, never the tool itself.
  if (auto self = vantorix::executable_path()) run.agent_exe = ph::agent_beside(*self);
  return ph::run_tool_action(run, std::cout, std::cerr);
}
