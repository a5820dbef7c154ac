#include "platforms/linux/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace vantorix {

bool program_on_search_path(std::string_view name, std::string_view search_path) {
  if (name.empty()) return false;
  while (true) {
    auto colon = search_path.find(':');
    std::string_view dir = search_path.substr(0, colon);
    std::string file = dir.empty() ? std::string(name) : std::string(dir) + "/" + std::string(name);
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(file.c_str(), X_OK) == 0) {
      return true;
    }
    if (colon == std::string_view::npos) return false;
    search_path.remove_prefix(colon + 1);
  }
}

bool program_on_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  // Without PATH the C library searches its default folders.
  return program_on_search_path(name, path != nullptr ? path : "/bin:/usr/bin");
}

}  // namespace vantorix
