#include "platforms/posix/process_name.h"

namespace vantorix {

std::string base_name(std::string_view path) {
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::string(path);
  return std::string(path.substr(slash + 1));
}

std::string full_process_name(std::string_view short_name, std::size_t limit,
                              const std::optional<std::string>& argv0_base,
                              const std::optional<std::string>& exe_base) {
  if (short_name.size() >= limit) {
    for (const auto* candidate : {&argv0_base, &exe_base}) {
      if (*candidate && (*candidate)->size() > short_name.size() &&
          std::string_view(**candidate).substr(0, short_name.size()) == short_name) {
        return **candidate;
      }
    }
  }
  return std::string(short_name);
}

}  // namespace vantorix
