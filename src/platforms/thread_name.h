#pragma once

namespace vantorix {

// Names the calling thread for debuggers and process lists (15 characters at most).
void name_this_thread(const char* name);

}  // namespace vantorix
