#include <pthread.h>

#include <cstddef>

#include "server/connection_threads_start.h"

namespace vantorix {
namespace {

constexpr std::size_t kConnectionStack = 512 * 1024;

}  // namespace

bool start_connection_thread(void* (*entry)(void*), void* arg) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attr, kConnectionStack);
  pthread_t tid;
  int rc = pthread_create(&tid, &attr, entry, arg);
  pthread_attr_destroy(&attr);
  return rc == 0;
}

}  // namespace vantorix
