#include "platforms/extension_paths.h"
#include "platforms/windows/win32_api.h"

namespace vantorix {

// Read as UTF-16: the narrow environment is in the ANSI code page.
std::optional<std::string> process_environment(const char* name) {
  return system_win32_api().environment(name);
}

}  // namespace vantorix
