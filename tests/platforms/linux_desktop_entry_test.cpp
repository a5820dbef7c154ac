#include <filesystem>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platforms/linux/desktop_entry.h"
#include "platforms/linux/protocol_registration.h"
#include "platforms/process_runner.h"
#include "support/captured_log.h"
#include "support/fake_programs.h"
#include "support/temp_dir.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing_support::FakePrograms;
using testing_support::logged_messages;
using testing_support::read_text_file;
using testing_support::TempDir;
using testing_support::UsePathOnly;

TEST(DesktopEntryText, TheTenLines) {
  EXPECT_EQ(desktop_entry_text("/opt/vantorix/vantorix-agent", "vantorix"),
            "[Desktop Entry]\n"
            "Name=Vantorix Agent\n"
            "Comment=Exam Integrity Monitor\n"
            "Exec=/opt/vantorix/vantorix-agent %u\n"
            "Terminal=false\n"
            "Type=Application\n"
            "MimeType=x-scheme-handler/vantorix;\n"
            "Icon=vantorix-agent\n"
            "Categories=Education;Utility;\n"
            "StartupNotify=false\n");
}

TEST(ExecArgument, QuotesAndEscapesWhatTheExecKeyReserves) {
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/agent", "/usr/bin/agent"},
      {"/opt/v-1.2/agent_x+y@z", "/opt/v-1.2/agent_x+y@z"},
      {"/home/a b/agent", R"("/home/a b/agent")"},
      {"/srv/100%/agent", "/srv/100%%/agent"},
      {"/x/it's", R"("/x/it's")"},
      {"/x/a\"b", R"("/x/a\\"b")"},
      {"/x/$HOME", R"("/x/\\$HOME")"},
      {"/x/`id`", R"("/x/\\`id\\`")"},
      {"/x/a\\b", R"("/x/a\\\\b")"},
      {"/x/a;b&c|d", R"("/x/a;b&c|d")"},
      {"/x/~/<>*?#()", R"x("/x/~/<>*?#()")x"},
      {"/x/a b%", R"("/x/a b%%")"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(exec_argument(path), expected) << path;
}

TEST(UnsafeEntryText, RefusesControlCharacters) {
  EXPECT_EQ(unsafe_entry_text("vantorix", "protocol name"), std::nullopt);
  EXPECT_EQ(unsafe_entry_text("/home/Łukasz/agent", "path"), std::nullopt);
  for (const char* bad : {"vantorix\nExec=evil", "a\rb", "tab\there", "del\x7f"}) {
    auto why = unsafe_entry_text(bad, "protocol name");
    ASSERT_TRUE(why.has_value()) << bad;
    EXPECT_EQ(*why, "protocol name holds a control character");
  }
}

// The desktop-file-utils checker accepts the quoting (skipped where it is not installed).
TEST(ExecArgument, ValidatorAcceptsQuotedPaths) {
  auto validator = testing_support::find_on_path("desktop-file-validate");
  if (!validator) GTEST_SKIP() << "desktop-file-validate is not installed";
  TempDir dir;
  for (const char* exe : {"/home/a b/agent", "/x/$a`b`\"c\\d%e/agent", "/opt/100%/agent"}) {
    fs::path file = dir.path() / "vantorix-agent.desktop";
    std::ofstream(file) << desktop_entry_text(exe, "vantorix");
    RunResult r = run_program({validator->string(), file.string()}, std::chrono::seconds(30));
    ASSERT_EQ(r.status, RunResult::Status::exited);
    EXPECT_THAT(r.output, ::testing::Not(HasSubstr("Exec"))) << exe;
  }
}

class RegistrationTest : public ::testing::Test {
 protected:
  // Tools that append their arguments to a file.
  void add_recording(const std::string& name) {
    fakes_.add_script(name, "echo \"" + name + " $*\" >> '" + runs_.string() + "'; exit 3");
  }
  std::vector<std::string> runs() const {
    std::vector<std::string> lines;
    std::istringstream in(read_text_file(runs_));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string apps() const { return (home_.path() / ".local/share/applications/").string(); }

  TempDir home_;
  FakePrograms fakes_;
  fs::path runs_ = fakes_.file("runs");
  fs::path entry_ = home_.path() / ".local/share/applications/vantorix-agent.desktop";
};

TEST_F(RegistrationTest, WritesTheEntryAndRunsBothToolsWhateverTheirStatus) {
  add_recording("xdg-mime");
  add_recording("update-desktop-database");
  UsePathOnly path(fakes_);
  bool ok = false;
  auto log = logged_messages(
      [&] { ok = register_url_scheme(home_.path(), "/opt/a b/agent", "vantorix"); });
  EXPECT_TRUE(ok);
  EXPECT_THAT(log, ElementsAre("  Protocol 'vantorix://' registered"));
  EXPECT_EQ(desktop_entry_path(home_.path()), entry_);
  EXPECT_EQ(read_text_file(entry_), desktop_entry_text("/opt/a b/agent", "vantorix"));
  EXPECT_THAT(read_text_file(entry_), HasSubstr("\nExec=\"/opt/a b/agent\" %u\n"));
  EXPECT_THAT(runs(),
              ElementsAre("xdg-mime default vantorix-agent.desktop x-scheme-handler/vantorix",
                          "update-desktop-database " + apps()));
  EXPECT_TRUE(url_scheme_entry_exists(home_.path()));
}

TEST_F(RegistrationTest, MissingXdgMimeFailsButTheEntryStays) {
  add_recording("update-desktop-database");
  UsePathOnly path(fakes_);
  bool ok = true;
  auto log =
      logged_messages([&] { ok = register_url_scheme(home_.path(), "/opt/agent", "vantorix"); });
  EXPECT_FALSE(ok);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_THAT(log[0], StartsWith("  Warning: Protocol registration failed: "));
  EXPECT_THAT(log[0], HasSubstr("xdg-mime"));
  EXPECT_TRUE(fs::exists(entry_));
  EXPECT_TRUE(url_scheme_entry_exists(home_.path()));
  EXPECT_TRUE(runs().empty());
}

TEST_F(RegistrationTest, HangingToolFails) {
  fakes_.link_real("sleep");
  add_recording("xdg-mime");
  fakes_.add_script("update-desktop-database", "exec sleep 300");
  UsePathOnly path(fakes_);
  bool ok = true;
  auto log =
      logged_messages([&] { ok = register_url_scheme(home_.path(), "/opt/agent", "vantorix"); });
  EXPECT_FALSE(ok);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_THAT(log[0], HasSubstr("timed out"));
}

TEST_F(RegistrationTest, TextsThatWouldAddLinesAreRefusedBeforeAnythingIsWritten) {
  add_recording("xdg-mime");
  add_recording("update-desktop-database");
  UsePathOnly path(fakes_);
  const std::pair<const char*, const char*> cases[] = {
      {"/opt/agent", "vantorix;\nExec=/bin/evil"},
      {"/opt/agent\nExec=/bin/evil", "vantorix"},
  };
  for (const auto& [exe, protocol] : cases) {
    bool ok = true;
    auto log = logged_messages([&] { ok = register_url_scheme(home_.path(), exe, protocol); });
    EXPECT_FALSE(ok);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(log[0], StartsWith("  Warning: Protocol registration failed: "));
    EXPECT_THAT(log[0], HasSubstr("control character"));
  }
  EXPECT_FALSE(fs::exists(entry_));
  EXPECT_TRUE(runs().empty());
}

TEST_F(RegistrationTest, UnwritableFolderFails) {
  add_recording("xdg-mime");
  add_recording("update-desktop-database");
  fs::create_directories(home_.path() / ".local/share");
  std::ofstream(home_.path() / ".local/share/applications") << "a file, not a folder";
  UsePathOnly path(fakes_);
  bool ok = true;
  auto log =
      logged_messages([&] { ok = register_url_scheme(home_.path(), "/opt/agent", "vantorix"); });
  EXPECT_FALSE(ok);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_THAT(log[0], StartsWith("  Warning: Protocol registration failed: "));
  EXPECT_TRUE(runs().empty());
}

TEST_F(RegistrationTest, UnregisterDeletesTheEntryAndRefreshesTheDatabase) {
  add_recording("update-desktop-database");
  fs::create_directories(entry_.parent_path());
  std::ofstream(entry_) << "anything";
  EXPECT_TRUE(url_scheme_entry_exists(home_.path()));
  UsePathOnly path(fakes_);
  bool ok = false;
  auto log = logged_messages([&] { ok = unregister_url_scheme(home_.path()); });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(fs::exists(entry_));
  EXPECT_FALSE(url_scheme_entry_exists(home_.path()));
  // Without an entry the database is still refreshed.
  EXPECT_TRUE(unregister_url_scheme(home_.path()));
  EXPECT_THAT(runs(), ElementsAre("update-desktop-database " + apps(),
                                  "update-desktop-database " + apps()));
}

TEST_F(RegistrationTest, UnregisterWithoutTheDatabaseToolFails) {
  fs::create_directories(entry_.parent_path());
  std::ofstream(entry_) << "anything";
  UsePathOnly path(fakes_);
  bool ok = true;
  auto log = logged_messages([&] { ok = unregister_url_scheme(home_.path()); });
  EXPECT_FALSE(ok);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_THAT(log[0], StartsWith("  Warning: Protocol unregistration failed: "));
  EXPECT_FALSE(fs::exists(entry_));
}

}  // namespace
}  // namespace vantorix
