// The Windows back-end of a Windows build: the logic over the real Win32 calls.
#include "platforms/agent_port_probe.h"
#include "platforms/windows/windows_backend.h"

namespace vantorix {

PlatformBackend* make_platform_backend() {
  return new WindowsBackend(system_win32_api(), [] { return agent_port_answers(); });
}

ProcessSource& system_processes() {
  static SnapshotProcessSource* source = new SnapshotProcessSource(system_win32_api());
  return *source;
}

std::optional<std::string> process_name_of(std::int64_t pid) {
  return snapshot_process_name(system_win32_api(), pid);
}

}  // namespace vantorix
