#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platforms/linux/window_listing.h"
#include "platforms/process_list.h"
#include "support/captured_log.h"
#include "support/fake_programs.h"

namespace vantorix {
namespace {

using ::testing::ElementsAre;
using testing_support::FakePrograms;
using testing_support::logged_messages;
using testing_support::UsePathOnly;

const std::vector<std::string> kMissingToolLines = {
    "  Warning: wmctrl and xdotool not found - browser tab detection limited",
    "  Install with: sudo apt install wmctrl xdotool"};

class WindowListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakes_.link_real("sleep");
    own_pid_ = std::to_string(::getpid());
    own_name_ = process_name_of(::getpid()).value();
  }

  // An xdotool that notes each run in a file, so tests can tell whether it ran.
  void add_xdotool(const std::string& body) {
    fakes_.add_script("xdotool",
                      "echo \"$*\" >> '" + fakes_.file("xdotool.runs").string() + "'\n" + body);
  }
  bool xdotool_ran() const { return std::filesystem::exists(fakes_.file("xdotool.runs")); }

  std::vector<WindowEntry> list(std::vector<std::string>* log = nullptr) {
    std::vector<WindowEntry> windows;
    auto messages = logged_messages([&] { windows = list_desktop_windows(process_name_of); });
    if (log) *log = messages;
    return windows;
  }

  FakePrograms fakes_;
  std::string own_pid_;
  std::string own_name_;
};

TEST_F(WindowListingTest, TakesWmctrlsWindowsWithTheirProcessNames) {
  fakes_.add_script("wmctrl", "printf '0x0040000c  0 " + own_pid_ +
                                  "   host Exam  - Chromium\\n0x00400010  0 0 host No pid\\n'");
  add_xdotool("exit 0");
  UsePathOnly path(fakes_);
  std::vector<std::string> log;
  auto windows = list(&log);
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].wid, "0x0040000c");
  EXPECT_EQ(windows[0].title, "Exam  - Chromium");
  EXPECT_EQ(windows[0].title_lower, "exam  - chromium");
  EXPECT_EQ(windows[0].process, own_name_);
  EXPECT_EQ(windows[0].pid, ::getpid());
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(xdotool_ran());
}

TEST_F(WindowListingTest, EmptyWmctrlListIsTheAnswer) {
  fakes_.add_script("wmctrl", "exit 0");
  add_xdotool("exit 0");
  UsePathOnly path(fakes_);
  std::vector<std::string> log;
  EXPECT_TRUE(list(&log).empty());
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(xdotool_ran());
}

TEST_F(WindowListingTest, WmctrlFailuresLeaveTheListingWithoutFallback) {
  add_xdotool("exit 0");
  fakes_.add_script("wmctrl", "echo 'Cannot get client list properties.' >&2; exit 1");
  {
    UsePathOnly path(fakes_);
    try {
      list();
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr("wmctrl -lp"));
      EXPECT_THAT(e.what(), ::testing::HasSubstr("status 1"));
    }
  }
  fakes_.add_script("wmctrl", "echo '0x1 0 notapid host Title'");
  {
    UsePathOnly path(fakes_);
    EXPECT_THROW(list(), std::runtime_error);
  }
  std::filesystem::remove(fakes_.file("wmctrl"));
  fakes_.add_unrunnable("wmctrl");
  {
    UsePathOnly path(fakes_);
    EXPECT_THROW(list(), std::runtime_error);
  }
  EXPECT_FALSE(xdotool_ran());
}

TEST_F(WindowListingTest, WithoutEitherToolLogsTwoLinesAndAnswersEmpty) {
  UsePathOnly path(fakes_);
  std::vector<std::string> log;
  EXPECT_TRUE(list(&log).empty());
  EXPECT_EQ(log, kMissingToolLines);
}

// Windows: 101 normal, 102 name query fails, 103 has no pid, 104 odd pid, 105 empty title.
const char kXdotool[] = R"(case "$1" in
  search) [ $# -eq 3 ] && [ "$2" = --name ] && [ -z "$3" ] || exit 7; printf '101\n102\n\n103\n104\n105\n' ;;
  getwindowname) case "$2" in
    101) echo '  Chat  GPT  ' ;; 102) exit 1 ;; 103) echo 'No pid' ;;
    104) echo 'Odd pid' ;; 105) echo '' ;; esac ;;
  getwindowpid) case "$2" in
    101) echo "$OWN_PID" ;; 103) echo '' ;; 104) echo 'x1' ;; *) echo 5 ;; esac ;;
esac)";

TEST_F(WindowListingTest, FallsBackToXdotoolWhenWmctrlIsMissing) {
  add_xdotool(std::string("OWN_PID=") + own_pid_ + "\n" + kXdotool);
  UsePathOnly path(fakes_);
  std::vector<std::string> log;
  auto windows = list(&log);
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].wid, "101");
  EXPECT_EQ(windows[0].title, "Chat  GPT");
  EXPECT_EQ(windows[0].pid, ::getpid());
  EXPECT_EQ(windows[0].process, own_name_);
  EXPECT_EQ(windows[1].wid, "103");
  EXPECT_EQ(windows[1].title, "No pid");
  EXPECT_EQ(windows[1].pid, std::nullopt);
  EXPECT_EQ(windows[1].process, "");
  EXPECT_TRUE(log.empty());
}

TEST_F(WindowListingTest, FallsBackToXdotoolWhenWmctrlHangs) {
  fakes_.add_script("wmctrl", "exec sleep 300");
  add_xdotool("case \"$1\" in search) echo 7 ;; getwindowname) echo Late ;; *) echo 1 ;; esac");
  UsePathOnly path(fakes_);
  auto windows = list();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].title, "Late");
  EXPECT_EQ(windows[0].pid, 1);
}

TEST_F(WindowListingTest, XdotoolSearchFailureThrowsAndAnEmptySearchWarns) {
  add_xdotool("exit 1");
  {
    UsePathOnly path(fakes_);
    EXPECT_THROW(list(), std::runtime_error);
  }
  add_xdotool("exit 0");
  {
    UsePathOnly path(fakes_);
    std::vector<std::string> log;
    EXPECT_TRUE(list(&log).empty());
    EXPECT_EQ(log, kMissingToolLines);
  }
}

}  // namespace
}  // namespace vantorix
