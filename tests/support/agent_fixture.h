#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "support/agent_process.h"
#include "support/raw_http.h"

namespace vantorix::testing_support {

// One agent for a whole test suite, started in its own sandbox and stopped with Ctrl+C.
class RunningAgent : public ::testing::Test {
 protected:
  static constexpr int kPort = kAgentPort;
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  static AgentSandbox& box() { return *box_; }
  static pid_t pid() { return pid_; }

  static std::unique_ptr<AgentSandbox> box_;
  static pid_t pid_;
};

}  // namespace vantorix::testing_support
