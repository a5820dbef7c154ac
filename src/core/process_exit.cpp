#include "core/process_exit.h"

#include <cstdio>
#include <cstdlib>

namespace vantorix {

void exit_process(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace vantorix
