// A process's start time through sysctl's KERN_PROC_PID. Which files another process holds open
// is not read here: the browser checks then take every profile of a running browser's folder as
// open. Compiled only when the target is macOS.
#include <sys/sysctl.h>
#include <sys/types.h>

#include "platforms/process_facts.h"

namespace vantorix {

ProcessFacts process_facts_of(std::int64_t pid) {
  ProcessFacts facts;
  if (pid <= 0) return facts;
  int mib[4] = {CTL_KERN, KERN_PROC, KERN_PROC_PID, static_cast<int>(pid)};
  struct kinfo_proc info {};
  std::size_t size = sizeof info;
  if (::sysctl(mib, 4, &info, &size, nullptr, 0) != 0 || size < sizeof info) return facts;
  const struct timeval& t = info.kp_proc.p_starttime;
  using namespace std::chrono;
  facts.started = system_clock::time_point(
      duration_cast<system_clock::duration>(seconds(t.tv_sec) + microseconds(t.tv_usec)));
  return facts;
}

}  // namespace vantorix
