#pragma once

namespace vantorix {

// Starts a detached thread with the small stack a connection needs; false when the system
// refuses one.
bool start_connection_thread(void* (*entry)(void*), void* arg);

}  // namespace vantorix
