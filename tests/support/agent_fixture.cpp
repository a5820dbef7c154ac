#include "support/agent_fixture.h"

#include <sys/resource.h>

namespace vantorix::testing_support {

std::unique_ptr<AgentSandbox> RunningAgent::box_;
pid_t RunningAgent::pid_ = 0;

void RunningAgent::SetUpTestSuite() {
  // Room for many connections, in this process and in the agent, which inherits the limit.
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < 8192) {
    lim.rlim_cur = std::min<rlim_t>(lim.rlim_max, 8192);
    setrlimit(RLIMIT_NOFILE, &lim);
  }
  box_ = std::make_unique<AgentSandbox>();
  pid_ = box_->start();
  if (!box_->wait_for_console("HTTP server loop started", std::chrono::seconds(30))) {
    ADD_FAILURE() << "agent did not start:\n" << box_->console();
  }
}

void RunningAgent::TearDownTestSuite() {
  box_->interrupt(pid_);
  auto status = box_->wait_exit(pid_, std::chrono::seconds(10));
  EXPECT_EQ(status, 0);
  box_.reset();
}

}  // namespace vantorix::testing_support
