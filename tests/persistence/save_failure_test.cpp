#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <iostream>
#include <regex>
#include <string>

#include "core/json_text.h"
#include "persistence/exam_data.h"
#include "persistence_test_support.h"
#include "support/temp_dir.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using testing_support::log_messages;
using testing_support::names_containing;
using testing_support::read_text;
using testing_support::run_in_child;
using testing_support::TempDir;
using testing_support::write_text;

const std::string kGoodFile =
    R"({"device_id": "00112233445566778899aabbccddeeff", "exams": {"old": {"exam_id": "old"}}})";

// A folder that an unprivileged child can make its own files in, removable afterwards.
class ChildFolder : public testing::Test {
 protected:
  void SetUp() override {
    fs::permissions(root_.path(), fs::perms::all);
    data_ = root_.path() / "data";
  }
  void TearDown() override {
    std::error_code ec;
    if (fs::exists(data_, ec)) fs::permissions(data_, fs::perms::owner_all, ec);
  }
  fs::path file() const { return data_ / "exam_data.json"; }

  TempDir root_;
  fs::path data_;
};

bool has_line_starting(const std::vector<std::string>& messages, const std::string& prefix) {
  for (const auto& m : messages) {
    if (m.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// A file that cannot be read may be whole (on Windows another program may hold it): unlike a
// file that was read and failed to parse, it is neither set aside nor saved over, and the
// agent goes on with its identity records in memory.
TEST_F(ChildFolder, UnreadableFileIsLeftInPlaceAndNeverSavedOver) {
  const fs::path f = file();
  auto run = run_in_child(
      [&] {
        fs::create_directory(data_);
        write_text(f, kGoodFile);
        chmod(f.c_str(), 0);
        ExamPersistence store(f);
        Json result = store.start_exam_session("new", "t", "ua");
        std::cout << "RESULT " << result.dump() << "\n";
        return 0;
      },
      /*unprivileged=*/true);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const auto messages = log_messages(run.output);
  ASSERT_FALSE(messages.empty());
  EXPECT_TRUE(std::regex_match(messages[0],
                               std::regex(R"(^  ⚠️ Could not load exam data: cannot open .*)"
                                          R"(Permission denied \(left in place; it will not be )"
                                          R"(overwritten\)$)")))
      << messages[0];
  EXPECT_TRUE(has_line_starting(messages, "  ⚠️ Could not save exam data: " + f.string() +
                                              " could not be read at start-up; not overwriting it"))
      << run.output;
  EXPECT_NE(run.output.find(R"(RESULT {"exam_id":"new","session_count":1,)"), std::string::npos)
      << run.output;
  EXPECT_TRUE(names_containing(data_, ".bad-").empty());
  EXPECT_TRUE(names_containing(data_, ".tmp-").empty());
  fs::permissions(f, fs::perms::owner_read);
  EXPECT_EQ(read_text(f), kGoodFile);
}

TEST_F(ChildFolder, ReadOnlyFolderLogsTheSaveFailureAndTheNextSaveCatchesUp) {
  const fs::path f = file();
  auto run = run_in_child(
      [&] {
        fs::create_directory(data_);
        write_text(f, kGoodFile);
        chmod(data_.c_str(), 0555);
        ExamPersistence store(f);
        Json result = store.start_exam_session("first", "t", "ua");
        std::cout << "RESULT " << result.dump() << "\n";
        if (read_text(f) != kGoodFile) return 2;
        chmod(data_.c_str(), 0755);
        store.start_exam_session("second", "t", "ua");
        return 0;
      },
      /*unprivileged=*/true);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const auto messages = log_messages(run.output);
  EXPECT_TRUE(has_line_starting(messages, "  ⚠️ Could not save exam data: cannot create "))
      << run.output;
  EXPECT_NE(run.output.find(R"(RESULT {"exam_id":"first","session_count":1,)"
                            R"("is_first_session":true,"violations":[],)"
                            R"("device_id":"00112233445566778899aabbccddeeff"})"),
            std::string::npos)
      << run.output;
  const Json doc = parse_json(read_text(f));
  for (const char* id : {"old", "first", "second"}) EXPECT_TRUE(doc["exams"].contains(id)) << id;
  EXPECT_TRUE(names_containing(data_, ".tmp-").empty());
}

TEST_F(ChildFolder, FileThatCannotBeSetAsideIsNeverOverwritten) {
  const fs::path f = file();
  auto run = run_in_child(
      [&] {
        fs::create_directory(data_);
        write_text(f, "not json");
        chmod(data_.c_str(), 0555);
        ExamPersistence store(f);
        store.start_exam_session("first", "t", "ua");
        if (read_text(f) != "not json") return 2;
        chmod(data_.c_str(), 0755);
        store.start_exam_session("second", "t", "ua");
        return 0;
      },
      /*unprivileged=*/true);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const auto messages = log_messages(run.output);
  ASSERT_FALSE(messages.empty());
  EXPECT_TRUE(std::regex_match(
      messages[0], std::regex(R"(^  ⚠️ Could not load exam data: .+ \(could not set )"
                              R"(it aside: .+; it will not be overwritten\)$)")))
      << messages[0];
  EXPECT_TRUE(has_line_starting(messages, "  ⚠️ Could not save exam data: ")) << run.output;

  const auto kept = names_containing(data_, ".bad-");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(read_text(data_ / kept[0]), "not json");
  EXPECT_TRUE(has_line_starting(messages, "  ⚠️ Exam data that could not be loaded kept as " +
                                              (data_ / kept[0]).string()))
      << run.output;
  const Json doc = parse_json(read_text(f));
  EXPECT_TRUE(doc["exams"].contains("first"));
  EXPECT_TRUE(doc["exams"].contains("second"));
}

TEST_F(ChildFolder, FullDiskLeavesTheOldFileAndNoTemporaryFile) {
  const fs::path f = file();
  const std::string big_browser(64 * 1024, 'b');
  auto run = run_in_child(
      [&] {
        fs::create_directory(data_);
        write_text(f, kGoodFile);
        ExamPersistence store(f);
        // A file size limit makes writes fail as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &small);
        Json result = store.start_exam_session("big", "t", big_browser);
        if (result["exam_id"] != "big") return 2;
        if (read_text(f) != kGoodFile) return 3;
        setrlimit(RLIMIT_FSIZE, &old);
        store.start_exam_session("after", "t", "ua");
        return 0;
      },
      /*unprivileged=*/false);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const auto messages = log_messages(run.output);
  EXPECT_TRUE(has_line_starting(messages, "  ⚠️ Could not save exam data: cannot write "))
      << run.output;
  EXPECT_TRUE(names_containing(data_, ".tmp-").empty());
  const Json doc = parse_json(read_text(f));
  EXPECT_EQ(doc["exams"]["big"]["first_browser"], big_browser);
  EXPECT_TRUE(doc["exams"].contains("after"));
}

}  // namespace
}  // namespace vantorix
