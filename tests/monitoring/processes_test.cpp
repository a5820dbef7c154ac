#include "monitoring/processes.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantorix {
namespace {

// A process listing that yields the given processes and can break part-way like a real one.
class FakeProcesses : public ProcessSource {
 public:
  explicit FakeProcesses(std::vector<ProcessInfo> processes,
                         std::optional<std::size_t> fail_before = std::nullopt)
      : processes_(std::move(processes)), fail_before_(fail_before) {}

  void for_each(const std::function<void(const ProcessInfo&)>& visit) override {
    for (std::size_t i = 0; i < processes_.size(); ++i) {
      if (fail_before_ && i == *fail_before_) throw std::runtime_error("listing went away");
      visit(processes_[i]);
    }
  }

 private:
  std::vector<ProcessInfo> processes_;
  std::optional<std::size_t> fail_before_;
};

Json hit(const std::string& process, const std::string& name, std::int64_t pid) {
  Json h = Json::object();
  h["process"] = process;
  h["name"] = name;
  h["pid"] = pid;
  return h;
}

struct ScanCase {
  std::string label;
  TableSystem system;
  std::vector<ProcessInfo> processes;
  Json expected;
  friend void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.label; }
};

class ProcessScan : public testing::TestWithParam<ScanCase> {};

TEST_P(ProcessScan, ReportsFirstListedProcessPerApplication) {
  const ScanCase& c = GetParam();
  FakeProcesses source(c.processes);
  BlockedProcessMatcher matcher(process_tables_for(c.system));
  Json result = scan_processes(source, matcher);
  EXPECT_EQ(result.dump(), c.expected.dump());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessScan,
    testing::Values(ScanCase{"TwoObsProcessesGiveOneHit",
                             TableSystem::kWindows,
                             {{10, "obs64.exe"}, {11, "obs.exe"}},
                             Json::array({hit("obs64.exe", "OBS Studio", 10)})},
                    ScanCase{"TwoTeamsProcessesGiveOneHit",
                             TableSystem::kWindows,
                             {{20, "ms-teams.exe"}, {21, "teams.exe"}},
                             Json::array({hit("ms-teams.exe", "Microsoft Teams", 20)})},
                    ScanCase{"DiscordAndDiscordPtbAreTwoApplications",
                             TableSystem::kWindows,
                             {{1, "discord.exe"}, {2, "discordptb.exe"}},
                             Json::array({hit("discord.exe", "Discord", 1),
                                          hit("discordptb.exe", "Discord PTB", 2)})},
                    ScanCase{"UpperCaseNameIsFolded",
                             TableSystem::kWindows,
                             {{7, "OBS64.EXE"}},
                             Json::array({hit("obs64.exe", "OBS Studio", 7)})},
                    ScanCase{
                        "MacTeamsWorkOrSchool",
                        TableSystem::kMacos,
                        {{3, "Microsoft Teams (work or school)"}, {4, "Discord"}, {5, "zoom.us"}},
                        Json::array({hit("microsoft teams (work or school)", "Microsoft Teams", 3),
                                     hit("discord", "Discord", 4), hit("zoom.us", "Zoom", 5)})},
                    ScanCase{"RowsDifferingInCaseAreOneApplication",
                             TableSystem::kLinux,
                             {{30, "Discord"}, {31, "discord"}},
                             Json::array({hit("discord", "Discord", 30)})},
                    ScanCase{"HitsFollowListingOrder",
                             TableSystem::kLinux,
                             {{5, "zoom"}, {6, "bash"}, {7, "obs"}, {8, "ZoomLauncher"}},
                             Json::array({hit("zoom", "Zoom", 5), hit("obs", "OBS Studio", 7)})},
                    ScanCase{"NamelessAndEmptyNamesArePassedOver",
                             TableSystem::kLinux,
                             {{1, std::nullopt}, {2, ""}, {3, "slack"}},
                             Json::array({hit("slack", "Slack", 3)})},
                    ScanCase{"WindowsNamesMeanNothingOnLinux",
                             TableSystem::kLinux,
                             {{1, "obs64.exe"}, {2, "systemd"}},
                             Json::array()},
                    ScanCase{"NothingBlockedRunning", TableSystem::kWindows, {}, Json::array()}),
    [](const testing::TestParamInfo<ScanCase>& info) { return info.param.label; });

TEST(ProcessScan, IgnoredNameIsNeverLookedUp) {
  static constexpr std::array<BlockedAppRow, 2> kBlocked{{{"Python", "Python"}, {"kap", "Kap"}}};
  static constexpr std::array<std::string_view, 1> kIgnored{"python"};
  BlockedProcessMatcher matcher(ProcessTables{kBlocked, kIgnored});
  FakeProcesses source({{1, "PYTHON"}, {2, "kap"}});
  EXPECT_EQ(scan_processes(source, matcher).dump(), Json::array({hit("kap", "Kap", 2)}).dump());
}

TEST(ProcessScan, BrokenListingKeepsHitsSoFarAndLogsOnce) {
  FakeProcesses source({{1, "slack"}, {2, "zoom"}, {3, "obs"}}, 2);
  testing::internal::CaptureStdout();
  Json result =
      scan_processes(source, BlockedProcessMatcher(process_tables_for(TableSystem::kLinux)));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(result.dump(), Json::array({hit("slack", "Slack", 1), hit("zoom", "Zoom", 2)}).dump());
  EXPECT_NE(out.find("]   ⚠️ Process scan error: listing went away\n"), std::string::npos)
      << out;
}

TEST(ProcessScan, DefaultTablesAreThisSystems) {
  std::vector<ProcessInfo> processes;
  std::int64_t pid = 1;
  for (TableSystem system : {TableSystem::kWindows, TableSystem::kMacos, TableSystem::kLinux}) {
    for (const BlockedAppRow& row : process_tables_for(system).blocked_apps) {
      processes.push_back({pid++, std::string(row.process)});
    }
  }
  FakeProcesses source(processes);
  Json expected = scan_processes(source, BlockedProcessMatcher(process_tables_for(THIS_SYSTEM)));
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(scan_processes(source).dump(), expected.dump());
}

}  // namespace
}  // namespace vantorix
