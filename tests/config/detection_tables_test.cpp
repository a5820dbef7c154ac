#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <string_view>

#include "config/ai_extensions.h"
#include "config/blocked_apps.h"
#include "config/blocked_sites.h"
#include "core/utf8.h"

namespace vantorix {
namespace {

struct SystemSizes {
  TableSystem system;
  std::size_t blocked_apps;
  std::size_t ignore_processes;
  std::size_t browsers;
  std::string_view own_process;
  friend void PrintTo(const SystemSizes& s, std::ostream* os) { *os << s.own_process; }
};

class PerSystemTables : public testing::TestWithParam<SystemSizes> {};

TEST_P(PerSystemTables, HaveTheirRowCounts) {
  const SystemSizes& p = GetParam();
  ProcessTables tables = process_tables_for(p.system);
  EXPECT_EQ(tables.blocked_apps.size(), p.blocked_apps);
  EXPECT_EQ(tables.ignore_processes.size(), p.ignore_processes);
  EXPECT_EQ(browsers_for(p.system).size(), p.browsers);
}

// The ignore test runs before the lookup: a blocked name that is also ignored would never be
// reported.
TEST_P(PerSystemTables, IgnoreNoBlockedProcessAndIgnoreTheAgent) {
  ProcessTables tables = process_tables_for(GetParam().system);
  std::set<std::string> ignored;
  for (std::string_view name : tables.ignore_processes) ignored.insert(to_lower(name));
  for (const BlockedAppRow& row : tables.blocked_apps) {
    EXPECT_EQ(ignored.count(to_lower(row.process)), 0u) << row.process;
    EXPECT_FALSE(row.process.empty());
    EXPECT_FALSE(row.name.empty());
  }
  EXPECT_EQ(ignored.count(std::string(GetParam().own_process)), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Systems, PerSystemTables,
    testing::Values(SystemSizes{TableSystem::kWindows, 39, 23, 7, "vantorixagent.exe"},
                    SystemSizes{TableSystem::kMacos, 32, 23, 18, "vantorixagent"},
                    SystemSizes{TableSystem::kLinux, 30, 28, 17, "vantorixagent"}));

TEST(CurrentSystemTables, AreThisBuildsPairAndCountsFollowThem) {
  ProcessTables mine = process_tables_for(THIS_SYSTEM);
  EXPECT_EQ(BLOCKED_APPS.data(), mine.blocked_apps.data());
  EXPECT_EQ(IGNORE_PROCESSES.data(), mine.ignore_processes.data());
  EXPECT_EQ(BROWSERS.data(), browsers_for(THIS_SYSTEM).data());
  EXPECT_EQ(blocked_app_count(), mine.blocked_apps.size());
}

// The start-up banner prints both numbers.
TEST(BlockedSites, HaveNinetyFourRowsAndSixtySixSites) {
  std::set<std::string_view> names;
  for (const BlockedSiteRow& row : BLOCKED_SITES) names.insert(row.name);
  EXPECT_EQ(blocked_site_count(), 94u);
  EXPECT_EQ(names.size(), 66u);
}

// Titles are compared lower-cased; a keyword with a capital or a duplicate would be dead.
TEST(BlockedSites, KeywordsAreLowerCaseAndDistinct) {
  std::set<std::string_view> seen;
  for (const BlockedSiteRow& row : BLOCKED_SITES) {
    EXPECT_FALSE(row.keyword.empty());
    EXPECT_EQ(to_lower(row.keyword), row.keyword);
    EXPECT_TRUE(seen.insert(row.keyword).second) << row.keyword;
  }
}

TEST(Browsers, LinuxAndWindowsListsAreLowerCase) {
  for (TableSystem system : {TableSystem::kWindows, TableSystem::kLinux}) {
    for (std::string_view b : browsers_for(system)) EXPECT_EQ(to_lower(b), b);
  }
}

TEST(AiExtensions, HaveFiftyPatternsInFourKinds) {
  EXPECT_EQ(ai_extension_pattern_count(), 50u);
  EXPECT_EQ(ai_extension_rows("vscode").size(), 26u);
  EXPECT_EQ(ai_extension_rows("jetbrains").size(), 13u);
  EXPECT_EQ(ai_extension_rows("sublime").size(), 4u);
  EXPECT_EQ(ai_extension_rows("neovim").size(), 7u);
  EXPECT_TRUE(ai_extension_rows("emacs").empty());
}

}  // namespace
}  // namespace vantorix
