// The pure parts of the agent's look at itself: the tracer line, the preload lists, the Windows
// modules from outside the trusted folders, and the record.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/integrity_rule.h"

namespace vantorix {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(IntegrityRule, TracerPidIsReadFromItsLineOnly) {
  const struct {
    std::string status;
    std::optional<long> pid;
  } cases[] = {
      {"Name:\tagent\nState:\tS (sleeping)\nTracerPid:\t0\nUid:\t1000\n", 0L},
      {"Name:\tagent\nTracerPid:\t4321\n", 4321L},
      {"TracerPid:\t77", 77L},                           // no line end
      {"Name:\tTracerPid: 5\nUid:\t0\n", std::nullopt},  // a process named to look like it
      {"Name:\tagent\n", std::nullopt},
      {"TracerPid:\t-1\n", std::nullopt},
      {"TracerPid:\t\n", std::nullopt},
      {"TracerPid:\t99999999999999999999999\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(tracer_pid(c.status), c.pid) << c.status;
}

TEST(IntegrityRule, PreloadListsGiveFileNamesOnceSorted) {
  EXPECT_THAT(preload_names("/home/s/.cache/libhook.so:/tmp/x/libspy.so libhook.so"),
              ElementsAre("libhook.so", "libspy.so"));
  EXPECT_THAT(preload_names("  \t: "), IsEmpty());
  // macOS separates with colons only: a space belongs to the name.
  EXPECT_THAT(preload_names("/Users/s/My Libs/inject.dylib:/tmp/b.dylib", true),
              ElementsAre("b.dylib", "inject.dylib"));
  EXPECT_THAT(preload_file_names("# system-wide hooks\n/usr/lib/libaudit.so  # why\n\n"
                                 "/opt/hide/libprocesshider.so\n"),
              ElementsAre("libaudit.so", "libprocesshider.so"));
  std::string many;
  for (int i = 0; i < 50; ++i) many += "/l/lib" + std::to_string(100 + i) + ".so:";
  EXPECT_EQ(preload_names(many).size(), kMaxInjected);
}

TEST(IntegrityRule, WindowsModulesOutsideTrustedFoldersAreNamed) {
  const std::vector<std::string> trusted = {"C:\\Windows",
                                            "C:\\Users\\s\\AppData\\Local\\Programs\\Vantorix\\"};
  const std::vector<std::string> modules = {
      "C:\\Users\\s\\AppData\\Local\\Programs\\Vantorix\\vantorix-agent.exe",
      "C:\\WINDOWS\\System32\\ntdll.dll",  // case differs
      "c:/windows/system32/kernel32.dll",  // forward slashes
      "C:\\Windows2\\evil.dll",            // a prefix of the name only
      "C:\\Users\\s\\Downloads\\hook64.dll",
      "\\\\?\\C:\\tools\\HOOK64.DLL",
      "C:\\Users\\s\\Downloads\\hook64.dll",  // once
  };
  EXPECT_THAT(foreign_module_names(modules, trusted),
              ElementsAre("HOOK64.DLL", "evil.dll", "hook64.dll"));
  // An empty trusted folder trusts nothing.
  EXPECT_THAT(foreign_module_names({"C:\\x\\a.dll"}, {""}), ElementsAre("a.dll"));
}

TEST(IntegrityRule, SummaryAndRecord) {
  IntegrityFindings clean;
  clean.traced = false;
  EXPECT_EQ(integrity_summary(clean), "none");
  EXPECT_EQ(integrity_summary(IntegrityFindings{}), "none");
  IntegrityFindings both{true, {"a.so", "b.so"}, {"TracerPid: 12"}};
  EXPECT_EQ(integrity_summary(both), "traced; injected: a.so, b.so");
  EXPECT_EQ(integrity_summary(IntegrityFindings{false, {"a.so"}, {}}), "injected: a.so");

  const std::string hash(64, 'a');
  EXPECT_EQ(integrity_record("2.1", hash, "unsigned build", both).dump(),
            R"({"version":"2.1","executable_sha256":")" + hash +
                R"(","signed":"unsigned build","traced":true,"injected":["a.so","b.so"],)"
                R"("evidence":["TracerPid: 12"]})");
  EXPECT_EQ(integrity_record("2.1", "", nullptr, IntegrityFindings{}).dump(),
            R"({"version":"2.1","executable_sha256":null,"signed":null,"traced":null,)"
            R"("injected":[],"evidence":[]})");
}

}  // namespace
}  // namespace vantorix
