#include <pthread.h>

#include "platforms/thread_name.h"

namespace vantorix {

void name_this_thread(const char* name) { pthread_setname_np(pthread_self(), name); }

}  // namespace vantorix
