#include <sys/prctl.h>

#include <csignal>

#include "tray/helper/agent_end.h"

namespace vantorix {

void end_with_agent() { ::prctl(PR_SET_PDEATHSIG, SIGTERM); }

}  // namespace vantorix
