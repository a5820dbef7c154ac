#include "tray/helper/agent_end.h"

namespace vantorix {

// macOS has no parent-death signal. The kernel closes a killed agent's end of the socket like
// any other descriptor, so the helper's loop reads the end of file and ends.
void end_with_agent() {}

}  // namespace vantorix
