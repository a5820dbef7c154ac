#include "protocol_handler/tool_actions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platforms/exe_override.h"
#include "protocol_handler/mock_backend.h"
#include "support/temp_dir.h"

namespace vantorix {
namespace {

using protocol_handler::run_tool_action;
using protocol_handler::ToolRun;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::Throw;
using testing_support::MockBackend;
using testing_support::ScopedBackend;
using testing_support::TempDir;

// An agent file in a temp folder and a mock back-end.
class ToolActions : public ::testing::Test {
 protected:
  void SetUp() override {
    agent_ = dir_.path() / "vantorix-agent";
    std::ofstream(agent_) << "agent";
  }

  int run(const std::string& action, const std::string& protocol = "vantorix") {
    out_.str("");
    err_.str("");
    return run_tool_action(ToolRun{action, protocol, agent_}, out_, err_);
  }

  TempDir dir_;
  std::filesystem::path agent_;
  NiceMock<MockBackend> backend_;
  ScopedBackend use_{&backend_};
  std::ostringstream out_, err_;
};

TEST_F(ToolActions, CheckPrintsOneLine) {
  EXPECT_CALL(backend_, is_protocol_registered("web+x"))
      .WillOnce(Return(true))
      .WillOnce(Return(false));
  EXPECT_EQ(run("check", "web+x"), 0);
  EXPECT_EQ(out_.str(), "Protocol 'web+x://': Registered\n");
  EXPECT_EQ(run("check", "web+x"), 0);
  EXPECT_EQ(out_.str(), "Protocol 'web+x://': Not registered\n");
}

TEST_F(ToolActions, InfoPrintsTheMapWithPythonStyleBooleans) {
  EXPECT_CALL(backend_, is_protocol_registered("vantorix")).WillOnce(Return(false));
  EXPECT_CALL(backend_, get_exe_path()).WillOnce(Return("/opt/v/vantorix-agent"));
  EXPECT_EQ(run("info"), 0);
  EXPECT_EQ(out_.str(),
            "Registration info:\n  registered: False\n  current_exe: /opt/v/vantorix-agent\n"
            "  platform: linux\n");
}

// The outcome of register and unregister is reported by the back-end's log, not the status.
TEST_F(ToolActions, RegisterAndUnregisterExitZeroWhateverTheAnswer) {
  EXPECT_CALL(backend_, register_protocol("vantorix")).WillOnce(Return(false));
  EXPECT_CALL(backend_, unregister_protocol("vantorix")).WillOnce(Return(false));
  EXPECT_EQ(run("register"), 0);
  EXPECT_EQ(run("unregister"), 0);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "");
}

TEST_F(ToolActions, NamesTheAgentForRegistration) {
  EXPECT_CALL(backend_, register_protocol("vantorix")).WillOnce([this](const std::string&) {
    EXPECT_EQ(agent_executable_override(), agent_.string());
    return true;
  });
  EXPECT_EQ(run("register"), 0);
}

TEST_F(ToolActions, BackEndErrorEndsWithNonZeroAndTheErrorOnStderr) {
  ON_CALL(backend_, register_protocol).WillByDefault(Throw(std::runtime_error("boom")));
  ON_CALL(backend_, unregister_protocol).WillByDefault(Throw(std::runtime_error("boom")));
  ON_CALL(backend_, is_protocol_registered).WillByDefault(Throw(std::runtime_error("boom")));
  for (const char* action : {"register", "unregister", "check", "info"}) {
    EXPECT_NE(run(action), 0) << action;
    EXPECT_EQ(out_.str(), "") << action;
    EXPECT_NE(err_.str().find("boom"), std::string::npos) << action << ": " << err_.str();
  }
}

TEST_F(ToolActions, RegisterRefusesWhenTheAgentIsMissing) {
  std::filesystem::remove(agent_);
  EXPECT_CALL(backend_, register_protocol).Times(0);
  EXPECT_NE(run("register"), 0);
  EXPECT_NE(err_.str().find(agent_.string()), std::string::npos) << err_.str();
}

TEST(AgentBeside, SameFolderAndExtension) {
  EXPECT_EQ(protocol_handler::agent_beside("/opt/v/bin/vantorix-protocol"),
            "/opt/v/bin/vantorix-agent");
  EXPECT_EQ(protocol_handler::agent_beside("/opt/v/vantorix-protocol.exe"),
            "/opt/v/vantorix-agent.exe");
}

}  // namespace
}  // namespace vantorix
