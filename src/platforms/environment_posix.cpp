#include <cstdlib>

#include "platforms/extension_paths.h"

namespace vantorix {

std::optional<std::string> process_environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace vantorix
