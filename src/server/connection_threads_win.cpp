// Threads made with a reserved stack of bounded size.
#include <process.h>
#include <windows.h>

#include <cstdint>

#include "server/connection_threads_start.h"

namespace vantorix {
namespace {

constexpr unsigned kConnectionStack = 512 * 1024;

struct Entry {
  void* (*entry)(void*);
  void* arg;
};

unsigned __stdcall run(void* p) {
  Entry e = *static_cast<Entry*>(p);
  delete static_cast<Entry*>(p);
  e.entry(e.arg);
  return 0;
}

}  // namespace

bool start_connection_thread(void* (*entry)(void*), void* arg) {
  auto* e = new Entry{entry, arg};
  uintptr_t handle = ::_beginthreadex(nullptr, kConnectionStack, &run, e,
                                      STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle == 0) {
    delete e;
    return false;
  }
  ::CloseHandle(reinterpret_cast<HANDLE>(handle));  // detached
  return true;
}

}  // namespace vantorix
