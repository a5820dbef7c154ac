#pragma once
#include "rules/integrity_rule.h"

namespace vantorix {

// Whether a debugger or tracer is attached to this process, with what was read: Linux's
// TracerPid (/proc/self/status; the macOS personality built on Linux reads it too), macOS's
// P_TRACED flag (sysctl). Sets `traced` and adds evidence; leaves `traced` empty when nothing
// could be read.
void look_for_tracer(IntegrityFindings& found);

}  // namespace vantorix
