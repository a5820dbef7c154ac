#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "core/exe_path.h"
#include "platforms/posix/process_name.h"
#include "platforms/process_list.h"
#include "support/child_process.h"
#include "support/fake_programs.h"
#include "support/temp_dir.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using testing_support::ChildProcess;
using testing_support::TempDir;

// The names the listing gives for every running process, by pid.
std::map<std::int64_t, std::string> listed_names() {
  std::map<std::int64_t, std::string> names;
  system_processes().for_each([&](const ProcessInfo& p) {
    if (p.name) names[p.pid] = *p.name;
  });
  return names;
}

class RunningProgramNames : public ::testing::TestWithParam<std::string> {
 protected:
  // A copy of `sleep` under `name`, started with `argv0` as its argv[0].
  ChildProcess start_as(const std::string& name, const std::string& argv0) {
    fs::path program = dir_.path() / name;
    fs::copy_file(*testing_support::find_on_path("sleep"), program);
    fs::permissions(program, fs::perms::owner_all);
    return ChildProcess(program, {argv0.empty() ? program.string() : argv0, "300"});
  }
  TempDir dir_;
};

TEST_P(RunningProgramNames, AreGivenInFull) {
  ChildProcess child = start_as(GetParam(), "");
  EXPECT_EQ(process_name_of(child.pid()), GetParam());
  EXPECT_EQ(listed_names()[child.pid()], GetParam());
}

INSTANTIATE_TEST_SUITE_P(LongAndShort, RunningProgramNames,
                         ::testing::Values("telegram-desktop", "whatsapp-for-linux",
                                           "simplescreenrecorder", "abcdefghijklmno", "zoom"));

TEST_F(RunningProgramNames, UseTheExecutableWhenArgv0DiffersOrItWasDeleted) {
  ChildProcess renamed = start_as("simplescreenrecorder", "ssr");
  EXPECT_EQ(process_name_of(renamed.pid()), "simplescreenrecorder");
  ChildProcess deleted = start_as("whatsapp-for-linux", "wa");
  fs::remove(dir_.path() / "whatsapp-for-linux");
  EXPECT_EQ(process_name_of(deleted.pid()), "whatsapp-for-linux");
}

// A program that renames its main thread changes only the kernel's short name; its windows
// still belong to its executable.
TEST(ProcessNameOf, ProgramThatRenamesItselfKeepsItsExecutableName) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::prctl(PR_SET_NAME, "innocent", 0, 0, 0);
    char c = 'r';
    (void)!::write(ready[1], &c, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char c = 0;
  EXPECT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
  std::string short_name;
  std::getline(comm, short_name);
  EXPECT_EQ(short_name, "innocent");
  EXPECT_EQ(process_name_of(child), executable_path()->filename().string());
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST(ExecutablePath, NeverEndsInTheDeletedMark) {
  EXPECT_EQ(without_deleted_suffix("/opt/v/vantorix-agent (deleted)"), "/opt/v/vantorix-agent");
  EXPECT_EQ(without_deleted_suffix("/opt/v/vantorix-agent"), "/opt/v/vantorix-agent");
  EXPECT_EQ(without_deleted_suffix(" (deleted)"), " (deleted)");
}

TEST(ProcessList, ListsInAscendingPidOrderIncludingThisProcess) {
  std::vector<std::int64_t> pids;
  system_processes().for_each([&](const ProcessInfo& p) {
    EXPECT_TRUE(p.name.has_value());
    pids.push_back(p.pid);
  });
  ASSERT_FALSE(pids.empty());
  EXPECT_TRUE(std::adjacent_find(pids.begin(), pids.end(), std::greater_equal<>()) == pids.end());
  EXPECT_NE(std::find(pids.begin(), pids.end(), ::getpid()), pids.end());
}

TEST(ProcessList, ProcessesThatAreGoneHaveNoName) {
  std::int64_t pid_max = 4194304;
  std::ifstream("/proc/sys/kernel/pid_max") >> pid_max;
  EXPECT_EQ(process_name_of(pid_max + 1), std::nullopt);
  EXPECT_EQ(process_name_of(0), std::nullopt);
  EXPECT_EQ(process_name_of(-3), std::nullopt);

  pid_t ended;
  {
    ChildProcess child(*testing_support::find_on_path("true"), {"true"});
    ended = child.pid();
  }
  EXPECT_EQ(process_name_of(ended), std::nullopt);
}

}  // namespace
}  // namespace vantorix
