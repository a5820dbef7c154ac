// Command lines of running processes from /proc: every argument as given, the executable's path,
// nothing for a process that has gone.
#include <gtest/gtest.h>

#include <filesystem>

#include "platforms/process_command.h"
#include "support/child_process.h"
#include "support/fake_programs.h"
#include "support/temp_dir.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using testing_support::ChildProcess;

TEST(ProcessCommand, ArgumentsAndPathOfARunningProgram) {
  testing_support::TempDir dir;
  const fs::path program = dir.path() / "chromium";
  fs::copy_file(*testing_support::find_on_path("sleep"), program);
  fs::permissions(program, fs::perms::owner_all);
  const std::vector<std::string> argv = {"chromium", "300", "--remote-debugging-port=0",
                                         "with space", ""};
  ChildProcess child(program, argv);
  ASSERT_TRUE(testing_support::wait_until([&] {
    auto c = process_command_of(child.pid());
    return c && c->args.size() == argv.size();
  }));
  auto command = process_command_of(child.pid());
  ASSERT_TRUE(command);
  EXPECT_EQ(command->args, argv);
  EXPECT_EQ(fs::path(command->path), fs::canonical(program));
  child.stop();
  EXPECT_FALSE(process_command_of(child.pid()));
  EXPECT_FALSE(process_command_of(0));
}

TEST(ProcessCommand, ALongCommandLineIsCut) {
  const std::string huge(kCommandLineLimit + 5000, 'x');
  ChildProcess child(*testing_support::find_on_path("sleep"), {"sleep", "300", huge});
  ASSERT_TRUE(testing_support::wait_until([&] {
    auto c = process_command_of(child.pid());
    return c && c->args.size() == 3;
  }));
  auto command = process_command_of(child.pid());
  ASSERT_TRUE(command);
  EXPECT_EQ(command->args[0].size() + command->args[1].size() + command->args[2].size() + 2,
            kCommandLineLimit);
}

}  // namespace
}  // namespace vantorix
