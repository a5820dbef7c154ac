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
  // A shell stays up whatever arguments follow its script; sleep would refuse them and end.
  fs::copy_file(*testing_support::find_on_path("sh"), program);
  fs::permissions(program, fs::perms::owner_all);
  const std::vector<std::string> argv = {
      "chromium",   "-c", "sleep 300; exit 0", "chromium", "--remote-debugging-port=0",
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
  // One argument may hold at most 128 KiB (the kernel's own limit): two halves make the line.
  const std::string half(kCommandLineLimit / 2 + 5000, 'x');
  ChildProcess child(*testing_support::find_on_path("sh"),
                     {"sh", "-c", "sleep 300; exit 0", "sh", half, half});
  ASSERT_TRUE(testing_support::wait_until([&] {
    auto c = process_command_of(child.pid());
    return c && c->args.size() == 6;
  }));
  auto command = process_command_of(child.pid());
  ASSERT_TRUE(command);
  std::size_t total = command->args.size() - 1;  // the separators between arguments
  for (const auto& a : command->args) total += a.size();
  EXPECT_EQ(total, kCommandLineLimit);
  EXPECT_LT(command->args.back().size(), half.size());
}

}  // namespace
}  // namespace vantorix
