#include "platforms/windows/command_line.h"

namespace vantorix {

std::optional<ProcessCommand> process_command_of(std::int64_t pid) {
  if (pid <= 0 || pid > 0xFFFFFFFFll) return std::nullopt;
  return windows_process_command(system_win32_api(), static_cast<std::uint32_t>(pid));
}

}  // namespace vantorix
