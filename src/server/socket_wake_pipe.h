#pragma once

namespace vantorix {

// A pipe whose ends are non-blocking and not inherited, for a signal handler to wake a wait
// with; false when none can be made.
bool open_wake_pipe(int fds[2]);

}  // namespace vantorix
