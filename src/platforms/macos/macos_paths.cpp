#include "platforms/macos/macos_paths.h"

namespace vantorix {

std::filesystem::path macos_agent_folder(const std::filesystem::path& home) {
  return home / "Library" / "Application Support" / "Vantorix";
}

std::filesystem::path macos_lock_path(const std::filesystem::path& home) {
  return macos_agent_folder(home) / ".vantorix_agent.lock";
}

std::filesystem::path macos_wrapper_path(const std::filesystem::path& home) {
  return macos_agent_folder(home) / "vantorix-url-handler.sh";
}

}  // namespace vantorix
