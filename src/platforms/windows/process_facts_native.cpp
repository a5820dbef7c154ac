// A process's start time through the Win32 layer. Which files another process holds open is not
// read here: the browser checks then take every profile of a running browser's folder as open.
#include "platforms/process_facts.h"
#include "platforms/windows/win32_api.h"

namespace vantorix {

ProcessFacts process_facts_of(std::int64_t pid) {
  ProcessFacts facts;
  if (pid <= 0 || pid > 0xFFFFFFFFll) return facts;
  try {
    facts.started = system_win32_api().process_start_time(static_cast<std::uint32_t>(pid));
  } catch (const Win32Error&) {
    // gone, or another user's
  }
  return facts;
}

}  // namespace vantorix
