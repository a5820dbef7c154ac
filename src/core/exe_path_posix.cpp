#include <system_error>

#include "core/exe_path.h"

namespace vantorix {

std::optional<std::filesystem::path> executable_path() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || p.empty()) return std::nullopt;
  return without_deleted_suffix(p.string());
}

std::optional<std::filesystem::path> executable_dir() {
  auto p = executable_path();
  if (!p) return std::nullopt;
  return p->parent_path();
}

}  // namespace vantorix
