#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantorix {

// How a running process was started: its executable's path and its arguments.
struct ProcessCommand {
  std::string path;               // the executable's whole path; "" when unknown
  std::vector<std::string> args;  // argv, the program's own name first
};

// The most of a command line read: longer ones are cut there (every system caps its own
// command lines below this, apart from Linux, where a program may pass megabytes).
inline constexpr std::size_t kCommandLineLimit = 128 * 1024;

// The command of a running process; nothing when it has gone, denies access or shows none
// (kernel threads). Never throws.
std::optional<ProcessCommand> process_command_of(std::int64_t pid);

}  // namespace vantorix
