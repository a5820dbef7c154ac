#include "core/logger.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "support/agent_process.h"
#include "support/temp_dir.h"

namespace vantorix {
namespace {

using testing_support::read_file;
using testing_support::TempDir;

const std::regex kPrefix(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] )");

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  std::string line;
  while (std::getline(ss, line)) out.push_back(line);
  return out;
}

TEST(SafeLogger, WritesTheSameEntryToConsoleAndFile) {
  TempDir dir;
  SafeLogger logger(dir.path() / "vantorix_agent.log");
  ::testing::internal::CaptureStdout();
  logger.log("  Setting up...");
  logger.log("");
  logger.log("\nfirst\nsecond");
  std::string console = ::testing::internal::GetCapturedStdout();
  std::string file = read_file(dir.path() / "vantorix_agent.log");
  EXPECT_EQ(console, file);

  auto lines = lines_of(file);
  ASSERT_EQ(lines.size(), 5u);
  // The prefix's own space, then the message's two: three spaces before "Setting".
  EXPECT_TRUE(std::regex_search(lines[0], kPrefix));
  EXPECT_EQ(lines[0].substr(21), "   Setting up...");
  // An empty message leaves the prefix with its trailing space.
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(^\[[^\]]+\] $)")));
  // A message that starts with a line break: the first line is the prefix alone, later lines bare.
  EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(^\[[^\]]+\] $)")));
  EXPECT_EQ(lines[3], "first");
  EXPECT_EQ(lines[4], "second");
}

TEST(SafeLogger, AppendsAcrossInstancesAndSurvivesAnUnwritableFile) {
  TempDir dir;
  {
    SafeLogger first(dir.path() / "a.log");
    ::testing::internal::CaptureStdout();
    first.log("run one");
    ::testing::internal::GetCapturedStdout();
  }
  SafeLogger second(dir.path() / "a.log");
  SafeLogger nowhere(dir.path() / "missing-folder" / "a.log");
  ::testing::internal::CaptureStdout();
  second.log("run two");
  nowhere.log("console only");
  std::string console = ::testing::internal::GetCapturedStdout();
  auto lines = lines_of(read_file(dir.path() / "a.log"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("run one"), std::string::npos);
  EXPECT_NE(lines[1].find("run two"), std::string::npos);
  EXPECT_NE(console.find("console only"), std::string::npos);
}

TEST(SafeLogger, ConcurrentEntriesNeverMix) {
  TempDir dir;
  SafeLogger logger(dir.path() / "c.log");
  ::testing::internal::CaptureStdout();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&logger, t] {
      std::string body(300, static_cast<char>('a' + t));
      for (int i = 0; i < 200; ++i) logger.log(body + "\n" + body);
    });
  }
  for (auto& th : threads) th.join();
  std::string console = ::testing::internal::GetCapturedStdout();
  auto lines = lines_of(read_file(dir.path() / "c.log"));
  ASSERT_EQ(lines.size(), 8u * 200u * 2u);
  for (std::size_t i = 0; i < lines.size(); i += 2) {
    ASSERT_TRUE(std::regex_search(lines[i], kPrefix)) << lines[i];
    std::string first = lines[i].substr(22);
    ASSERT_EQ(first.size(), 300u);
    ASSERT_EQ(first.find_first_not_of(first[0]), std::string::npos);
    ASSERT_EQ(lines[i + 1], first) << "entry split by another thread's entry";
  }
  EXPECT_EQ(console.size(), read_file(dir.path() / "c.log").size());
}

}  // namespace
}  // namespace vantorix
