#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vantorix {

struct ProcessInfo {
  std::int64_t pid = 0;
  std::optional<std::string> name;  // absent when it could not be read
};

// Walks the running processes. The callback sees them in listing order; a process that vanishes
// or denies access while it is examined is skipped. A failure of the listing itself throws.
class ProcessSource {
 public:
  virtual ~ProcessSource() = default;
  virtual void for_each(const std::function<void(const ProcessInfo&)>& visit) = 0;
};

// The listing of this build's system.
ProcessSource& system_processes();

// The executable name of one process as a user sees it, or nothing when the process has gone or
// denies access. Other failures throw.
std::optional<std::string> process_name_of(std::int64_t pid);

}  // namespace vantorix
