#include "platforms/exe_override.h"

#include <mutex>
#include <utility>

namespace vantorix {
namespace {

struct Override {
  std::mutex lock;
  std::optional<std::string> path;
};

// Never destroyed: detached threads may still register while the process ends.
Override& slot() {
  static Override* instance = new Override();
  return *instance;
}

}  // namespace

std::optional<std::string> agent_executable_override() {
  Override& o = slot();
  std::lock_guard<std::mutex> guard(o.lock);
  return o.path;
}

void set_agent_executable_override(std::string path) {
  Override& o = slot();
  std::lock_guard<std::mutex> guard(o.lock);
  o.path = std::move(path);
}

}  // namespace vantorix
