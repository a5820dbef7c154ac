// The main of the test programs that start the agent: their processes live in a namespace of
// their own, so the agent under test never judges what else runs on the machine.
#include <gmock/gmock.h>

#include <cstdio>

#include "support/private_processes.h"

int main(int argc, char** argv) {
  if (auto why = vantorix::testing_support::enter_private_processes()) {
    std::fprintf(stderr, "note: the machine's own processes are in view of the agent (%s)\n",
                 why->c_str());
  }
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
