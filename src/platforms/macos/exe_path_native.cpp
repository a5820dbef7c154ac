// The running executable's path from dyld. Compiled only when the target is macOS, in place of
// the /proc reading of other POSIX systems.
#include <mach-o/dyld.h>

#include <cstdint>
#include <string>
#include <system_error>

#include "core/exe_path.h"

namespace vantorix {

std::optional<std::filesystem::path> executable_path() {
  std::uint32_t size = 0;
  ::_NSGetExecutablePath(nullptr, &size);
  std::string buf(size, '\0');
  if (size == 0 || ::_NSGetExecutablePath(buf.data(), &size) != 0) return std::nullopt;
  buf.resize(buf.find('\0'));
  std::error_code ec;
  auto resolved = std::filesystem::canonical(buf, ec);
  if (ec) return std::filesystem::path(buf);
  return resolved;
}

std::optional<std::filesystem::path> executable_dir() {
  auto p = executable_path();
  if (!p) return std::nullopt;
  return p->parent_path();
}

}  // namespace vantorix
