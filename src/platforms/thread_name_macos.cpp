#include <pthread.h>

#include "platforms/thread_name.h"

namespace vantorix {

// macOS names only the calling thread, with one argument. The macOS personality built on Linux
// has no such call and leaves its threads unnamed.
void name_this_thread([[maybe_unused]] const char* name) {
#ifdef __APPLE__
  pthread_setname_np(name);
#endif
}

}  // namespace vantorix
