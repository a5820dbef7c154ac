#pragma once

namespace vantorix {

// Every end of the process goes through here: flush standard output, then end at once, so no
// static destructor runs while detached request or monitor threads are still alive.
[[noreturn]] void exit_process(int status);

}  // namespace vantorix
