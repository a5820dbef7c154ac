#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platforms/process_command.h"
#include "platforms/windows/win32_api.h"

namespace vantorix {

// A Windows command line split into arguments as programs built with the C runtime split it
// (the rules of CommandLineToArgvW): the program's name ends at the first space or at its closing
// quote; later arguments take quotes, backslashes before a quote and "" inside quotes.
std::vector<std::string> split_command_line(std::string_view line);

// One process's command: its arguments from its command line, its path from the image the system
// loaded (the first argument where that cannot be read).
// Nothing when the process has gone or denies access.
std::optional<ProcessCommand> windows_process_command(Win32Api& api, std::uint32_t pid);

}  // namespace vantorix
