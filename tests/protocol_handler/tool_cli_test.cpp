// Drives the built vantorix-protocol against a private HOME, with fake desktop tools on PATH.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "protocol_handler/tool_process.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using testing_support::run_with_env;
using testing_support::TempDir;
using testing_support::ToolOutput;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_script(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
  fs::permissions(p, fs::perms::owner_all);
}

// An installed pair (tool and agent side by side) and a home folder, all in one temp folder.
class ToolCli : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = root_.path() / "bin";
    home_ = root_.path() / "home";
    fake_ = root_.path() / "fake-bin";
    scratch_ = root_.path() / "scratch";
    for (const auto& d : {bin_, home_, fake_, scratch_}) fs::create_directories(d);
    fs::copy_file(testing_support::built_program("vantorix-protocol"), tool());
    fs::copy_file(testing_support::built_program("vantorix-agent"), agent());
    calls_ = root_.path() / "calls.txt";
    // Each fake records how it was called; nothing reaches the real desktop database.
    for (const char* name : {"xdg-mime", "update-desktop-database"}) {
      write_script(fake_ / name, "#!/bin/sh\necho \"" + std::string(name) + " $*\" >> '" +
                                     calls_.string() + "'\n");
    }
  }

  fs::path tool() const { return bin_ / "vantorix-protocol"; }
  fs::path agent() const { return bin_ / "vantorix-agent"; }
  fs::path desktop_file() const {
    return home_ / ".local" / "share" / "applications" / "vantorix-agent.desktop";
  }
  std::string calls() const { return fs::exists(calls_) ? read_file(calls_) : ""; }

  ToolOutput run(const std::vector<std::string>& args) const {
    const char* path = std::getenv("PATH");
    std::vector<std::string> env{
        "HOME=" + home_.string(),
        "XDG_CONFIG_HOME=" + (home_ / ".config").string(),
        "XDG_DATA_HOME=" + (home_ / ".local" / "share").string(),
        "PATH=" + fake_.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"),
    };
    return run_with_env(tool(), args, env, scratch_);
  }

  TempDir root_{"vx-tool-cli"};
  fs::path bin_, home_, fake_, scratch_, calls_;
};

TEST_F(ToolCli, RegisterCheckInfoUnregisterRoundTrip) {
  ToolOutput before = run({"check"});
  EXPECT_EQ(before.status, 0) << before.err;
  EXPECT_EQ(before.out, "Protocol 'vantorix://': Not registered\n");

  ToolOutput reg = run({"register"});
  ASSERT_EQ(reg.status, 0) << reg.err;
  ASSERT_TRUE(fs::exists(desktop_file()));
  // The scheme launches the agent installed beside the tool, never the tool itself.
  const std::string entry = read_file(desktop_file());
  EXPECT_NE(entry.find("\nExec=" + agent().string() + " %u\n"), std::string::npos) << entry;
  EXPECT_EQ(entry.find(tool().string()), std::string::npos) << entry;
  EXPECT_NE(calls().find("xdg-mime default vantorix-agent.desktop x-scheme-handler/vantorix"),
            std::string::npos)
      << calls();

  ToolOutput check = run({"check"});
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out, "Protocol 'vantorix://': Registered\n");

  ToolOutput info = run({"info"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.out, "Registration info:\n  registered: True\n  current_exe: " + agent().string() +
                          "\n  platform: linux\n");

  ToolOutput unreg = run({"unregister"});
  EXPECT_EQ(unreg.status, 0) << unreg.err;
  EXPECT_FALSE(fs::exists(desktop_file()));
  EXPECT_EQ(run({"check"}).out, "Protocol 'vantorix://': Not registered\n");
}

TEST_F(ToolCli, InfoBeforeRegistrationNamesTheAgent) {
  ToolOutput info = run({"info", "--protocol", "vantorix"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.out, "Registration info:\n  registered: False\n  current_exe: " +
                          agent().string() + "\n  platform: linux\n");
}

TEST_F(ToolCli, OtherValidSchemeNamesAreAccepted) {
  for (const char* scheme : {"web+vantorix", "a.b-c", "X1"}) {
    ToolOutput r = run({"check", "--protocol", scheme});
    EXPECT_EQ(r.status, 0) << scheme << ": " << r.err;
    EXPECT_EQ(r.out, "Protocol '" + std::string(scheme) + "://': Not registered\n");
  }
}

// Each command line is refused by the parser: status 2, the usage line and the reason on stderr,
// nothing on stdout, and nothing written or run.
TEST_F(ToolCli, UsageErrorsChangeNothing) {
  const std::vector<std::vector<std::string>> cases{
      {},
      {"remove"},
      {"check", "info"},
      {"check", "--bogus"},
      {"check", "--protocol"},
      {"register", "--protocol", "1abc"},
      {"register", "--protocol", ""},
      {"register", "--protocol", "a b"},
      {"register", "--protocol", "a_b"},
      {"register", "--protocol", "x;touch pwned"},
      {"register", "--protocol=vantorix://start"},
      {"register", "--protocol", "../../evil"},
      {"register", "--protocol", "caf\xc3\xa9"},
      {"register", "--protocol", "-x"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const auto& a : args) shown += "[" + a + "]";
    ToolOutput r = run(args);
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_EQ(
        r.err.rfind("Usage: vantorix-protocol [--protocol NAME] {register,unregister,check,info}\n"
                    "vantorix-protocol: error: ",
                    0),
        0u)
        << shown << "\n"
        << r.err;
    EXPECT_GT(r.err.size(), 110u) << "the reason follows the usage line: " << r.err;
    EXPECT_EQ(r.out, "") << shown;
    EXPECT_FALSE(fs::exists(desktop_file())) << shown;
    EXPECT_EQ(calls(), "") << shown;
  }
}

TEST_F(ToolCli, HelpListsActionsAndOption) {
  ToolOutput r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* text : {"Vantorix Protocol Handler", "Action to perform", "Protocol name",
                           "register", "unregister", "check", "info", "--protocol", "vantorix"}) {
    EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
  }
}

TEST_F(ToolCli, RegisterWithoutAnAgentBesideItFails) {
  fs::remove(agent());
  ToolOutput r = run({"register"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("agent executable not found"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(desktop_file()));
  EXPECT_EQ(calls(), "");
}

}  // namespace
}  // namespace vantorix
