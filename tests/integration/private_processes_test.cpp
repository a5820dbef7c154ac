// The agents these tests start see only the tests' own processes: the program runs in a process
// namespace of its own, whose first process is its own small reaper.
#include "support/private_processes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace vantorix {
namespace {

TEST(PrivateProcesses, TheMachinesOtherProcessesAreOutOfView) {
  if (auto why = testing_support::machine_processes_visible()) {
    GTEST_SKIP() << "no private process namespace here: " << *why;
  }
  namespace fs = std::filesystem;
  EXPECT_EQ(::getppid(), 1) << "this program's parent is the namespace's first process";
  EXPECT_EQ(fs::read_symlink("/proc/1/exe"), fs::read_symlink("/proc/self/exe"))
      << "process 1 is not this program's reaper";
  int processes = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") == std::string::npos) ++processes;
  }
  // The reaper, this program and what earlier tests may have left running; a machine's own
  // processes would be many more.
  EXPECT_LT(processes, 10);
}

}  // namespace
}  // namespace vantorix
