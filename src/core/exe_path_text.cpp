#include <string_view>

#include "core/exe_path.h"

namespace vantorix {

std::string without_deleted_suffix(std::string path) {
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.size() > kDeleted.size() && path.ends_with(kDeleted)) {
    path.resize(path.size() - kDeleted.size());
  }
  return path;
}

}  // namespace vantorix
