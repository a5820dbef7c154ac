#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/exe_path.h"
#include "core/state.h"
#include "platforms/home_dir.h"
#include "platforms/linux/linux_backend.h"
#include "support/captured_log.h"
#include "support/child_process.h"
#include "support/fake_programs.h"
#include "support/temp_dir.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing_support::ChildProcess;
using testing_support::FakePrograms;
using testing_support::logged_messages;
using testing_support::read_text_file;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::UsePathOnly;

class LinuxBackendTest : public ::testing::Test {
 protected:
  TempDir home_;
  ScopedEnv home_env_{"HOME", home_.path().string()};
  FakePrograms fakes_;
  LinuxBackend backend_;
};

TEST(LinuxPlatform, IsTheBackEndOfThisBuild) {
  EXPECT_EQ(get_platform_name(), "Linux");
  EXPECT_NE(dynamic_cast<LinuxBackend*>(&get_platform()), nullptr);
  EXPECT_EQ(&get_platform(), &get_platform());
}

TEST(HomeDirectory, FromHomeElseFromTheUserDatabase) {
  {
    ScopedEnv home("HOME", "/some/where");
    EXPECT_EQ(home_directory(), "/some/where");
  }
  for (const std::optional<std::string>& value :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    ScopedEnv home("HOME", value);
    fs::path found = home_directory();
    EXPECT_TRUE(found.is_absolute()) << found;
  }
}

TEST_F(LinuxBackendTest, LockFileInTheHomeFolder) {
  const fs::path lock = home_.path() / ".vantorix_agent.lock";
  ASSERT_TRUE(backend_.check_single_instance());
  EXPECT_EQ(read_text_file(lock), std::to_string(::getpid()));
  LinuxBackend second;
  EXPECT_FALSE(second.check_single_instance());
  second.release_single_instance();
  EXPECT_TRUE(fs::exists(lock));
  backend_.release_single_instance();
  EXPECT_FALSE(fs::exists(lock));
  backend_.release_single_instance();
  EXPECT_TRUE(second.check_single_instance());
}

TEST_F(LinuxBackendTest, ExePathIsTheRunningExecutable) {
  EXPECT_EQ(backend_.get_exe_path(), executable_path()->string());
}

TEST_F(LinuxBackendTest, EnsureRegistersOnceThenLeavesTheEntryAlone) {
  fakes_.add_script("xdg-mime", "exit 0");
  fakes_.add_script("update-desktop-database", "exit 0");
  UsePathOnly path(fakes_);
  const fs::path entry = home_.path() / ".local/share/applications/vantorix-agent.desktop";
  EXPECT_FALSE(backend_.is_protocol_registered("vantorix"));
  bool ok = false;
  auto log = logged_messages([&] { ok = backend_.ensure_protocol_registered("vantorix"); });
  EXPECT_TRUE(ok);
  EXPECT_THAT(log, ElementsAre("  Registering vantorix:// protocol handler...",
                               "  Protocol 'vantorix://' registered"));
  EXPECT_THAT(read_text_file(entry),
              ::testing::HasSubstr("\nExec=" + backend_.get_exe_path() + " %u\n"));

  std::ofstream(entry) << "any content";
  EXPECT_TRUE(backend_.is_protocol_registered("another-scheme"));
  log = logged_messages([&] { ok = backend_.ensure_protocol_registered("vantorix"); });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(read_text_file(entry), "any content");

  EXPECT_TRUE(backend_.unregister_protocol("ignored"));
  EXPECT_FALSE(backend_.is_protocol_registered("vantorix"));
}

TEST_F(LinuxBackendTest, ExtensionFoldersComeFromHomeAndXdgFolders) {
  TempDir config;
  ScopedEnv xdg_config("XDG_CONFIG_HOME", config.path().string());
  ScopedEnv xdg_data("XDG_DATA_HOME", std::nullopt);
  fs::create_directories(home_.path() / ".vscode/extensions");
  fs::create_directories(config.path() / "nvim/plugged");
  auto dirs = backend_.get_extension_search_paths();
  ASSERT_EQ(dirs.size(), 2u);
  EXPECT_EQ(dirs[0].editor_type, "vscode");
  EXPECT_EQ(dirs[0].ext_path, (home_.path() / ".vscode/extensions").string());
  EXPECT_EQ(dirs[1].editor_type, "neovim");
  EXPECT_EQ(dirs[1].ext_path, (config.path() / "nvim/plugged").string());
}

TEST_F(LinuxBackendTest, TitleScansApplyTheSiteRulesToWmctrlsWindows) {
  // A browser process and a messenger process, each owning one window.
  TempDir bin;
  fs::copy_file(*testing_support::find_on_path("sleep"), bin.path() / "firefox");
  fs::copy_file(*testing_support::find_on_path("sleep"), bin.path() / "telegram-desktop");
  ChildProcess browser(bin.path() / "firefox", {"firefox", "300"});
  ChildProcess messenger(bin.path() / "telegram-desktop", {"telegram-desktop", "300"});
  fakes_.add_script("wmctrl", "printf '0x1 0 " + std::to_string(messenger.pid()) +
                                  " host Telegram - Study group\\n0x2 0 " +
                                  std::to_string(browser.pid()) +
                                  " host ChatGPT  - Mozilla Firefox\\n'");
  UsePathOnly path(fakes_);
  Json tabs = backend_.scan_browser_tabs();
  EXPECT_EQ(tabs.dump(), Json::parse(R"({"ChatGPT": {"title": "ChatGPT  - Mozilla Firefox",
      "browser": "firefox", "keyword": "chatgpt"}})")
                             .dump());
  Json titles = backend_.scan_all_window_titles();
  EXPECT_EQ(titles.dump(), Json::parse(R"({"Telegram": "Telegram - Study group",
      "ChatGPT": "ChatGPT  - Mozilla Firefox"})")
                               .dump());
}

TEST_F(LinuxBackendTest, TitleScansFailWhenWmctrlFails) {
  fakes_.add_script("wmctrl", "exit 1");
  UsePathOnly path(fakes_);
  EXPECT_THROW(backend_.scan_browser_tabs(), std::runtime_error);
  EXPECT_THROW(backend_.scan_all_window_titles(), std::runtime_error);
}

TEST_F(LinuxBackendTest, MarkdownCheckReadsTheClipboardText) {
  state().reset_session();
  fakes_.add_script("xclip", R"(printf '# Answer\n- first point\n- second')");
  UsePathOnly path(fakes_);
  Json hit = backend_.check_clipboard_for_markdown();
  ASSERT_TRUE(hit.is_object()) << hit.dump();
  EXPECT_EQ(hit["patterns"], Json::parse(R"(["header", "bullet"])"));
  EXPECT_TRUE(backend_.check_clipboard_for_markdown().is_null());  // judged already
}

TEST_F(LinuxBackendTest, MarkdownCheckIsNullWithoutText) {
  state().reset_session();
  fakes_.add_script("xsel", "exit 0");  // empty text
  {
    UsePathOnly path(fakes_);
    EXPECT_TRUE(backend_.check_clipboard_for_markdown().is_null());
  }
  UsePathOnly nothing(fakes_);
  fs::remove(fakes_.file("xsel"));
  EXPECT_TRUE(backend_.check_clipboard_for_markdown().is_null());
}

TEST_F(LinuxBackendTest, ImageCheckRequestsPngWhateverTypeWasOffered) {
  state().reset_session();
  const auto png = fakes_.file("image.png");
  // Offers only JPEG; the PNG request fails until the file exists.
  fakes_.add_script("xclip", R"(case "$*" in
  *TARGETS*) printf 'TARGETS\nimage/jpeg\n' ;;
  *"-t image/png -o") [ -f ')" + png.string() +
                                 R"(' ] && cat ')" + png.string() + R"(' || exit 1 ;;
  *) exit 9 ;;
esac)");
  fakes_.link_real("cat");
  UsePathOnly path(fakes_);
  EXPECT_FALSE(backend_.check_clipboard_for_image());
  std::ofstream(png) << "";
  EXPECT_FALSE(backend_.check_clipboard_for_image());  // empty data
  std::ofstream(png) << "\x89PNG first image";
  EXPECT_TRUE(backend_.check_clipboard_for_image());
  EXPECT_FALSE(backend_.check_clipboard_for_image());  // the same image again
  std::ofstream(png) << "\x89PNG second image";
  EXPECT_TRUE(backend_.check_clipboard_for_image());
}

TEST_F(LinuxBackendTest, ImageCheckIsFalseWithoutXclip) {
  state().reset_session();
  fakes_.add_script("xsel", "printf 'text'");
  UsePathOnly path(fakes_);
  EXPECT_FALSE(backend_.check_clipboard_for_image());
}

}  // namespace
}  // namespace vantorix
