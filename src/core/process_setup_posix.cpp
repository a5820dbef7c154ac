#include <signal.h>

#include "core/process_setup.h"

namespace vantorix {

void prepare_process() { ::signal(SIGPIPE, SIG_IGN); }

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::string process_setup_line() { return ""; }

}  // namespace vantorix
