#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "browser_fixture.h"
#include "platforms/browser_profiles.h"
#include "platforms/browser_read_support.h"
#include "support/captured_log.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace vantorix {
namespace {
namespace fs = std::filesystem;
using namespace testing_support;

struct BadChromium {
  const char* what;
  std::function<void(const fs::path& profile)> spoil;
  const char* sources;
  std::size_t extensions;  // still listed
  std::size_t tabs;        // still listed
};

// Each spoils one file of the captured profile: that source names the fault, the rest is read.
TEST(BrowserBadFiles, ChromiumFaultsNameTheirSource) {
  const fs::path session = fs::path("Sessions") / "Session_13441895725692030";
  const std::vector<BadChromium> cases = {
      {"Preferences not JSON", [](const fs::path& p) { write_text(p / "Preferences", "{\"ext"); },
       "extensions=unreadable: Preferences: not JSON tabs=read", 0, 2},
      {"Preferences nested deeply",
       [](const fs::path& p) {
         write_text(p / "Preferences", std::string(5000, '[') + std::string(5000, ']'));
       },
       "extensions=unreadable: Preferences: nested too deeply tabs=read", 0, 2},
      {"settings of odd types",
       [](const fs::path& p) {
         write_text(p / "Secure Preferences", R"({"extensions": {"settings": {"x": 5}}})");
       },
       "extensions=unreadable: Secure Preferences: odd types tabs=read", 2, 2},
      {"Preferences a FIFO",
       [](const fs::path& p) {
         fs::remove(p / "Preferences");
         ASSERT_EQ(::mkfifo((p / "Preferences").c_str(), 0600), 0);
       },
       "extensions=unreadable: Preferences: not a regular file tabs=read", 0, 2},
      {"Preferences a symlink loop",
       [](const fs::path& p) {
         fs::remove(p / "Preferences");
         fs::create_symlink("Preferences", p / "Preferences");
       },
       "extensions=unreadable: Preferences: cannot be read (Too many levels of symbolic links) "
       "tabs=read",
       0, 2},
      {"manifest not JSON",
       [](const fs::path& p) {
         write_text(p.parent_path().parent_path() / "ext" / "darkmode" / "manifest.json", "nope");
       },
       "extensions=unreadable: manifest.json: not JSON tabs=read", 1, 2},
      {"locale missing",
       [](const fs::path& p) {
         fs::remove_all(p.parent_path().parent_path() / "ext" / "sidebar" / "_locales");
       },
       "extensions=unreadable: messages.json: missing locale tabs=read", 2, 2},
      {"message missing",
       [](const fs::path& p) {
         write_text(p.parent_path().parent_path() / "ext" / "sidebar" / "_locales" / "en" /
                        "messages.json",
                    R"({"other": {"message": "x"}})");
       },
       "extensions=unreadable: messages.json: name not found tabs=read", 2, 2},
      {"session oversized",
       [session](const fs::path& p) { fs::resize_file(p / session, 33u << 20); },
       "extensions=read tabs=unreadable: session file: larger than 32 MiB", 2, 0},
      {"session not SNSS", [session](const fs::path& p) { write_text(p / session, "garbage"); },
       "extensions=read tabs=unreadable: session file: not a session file", 2, 0},
      {"only an encrypted session",
       [session](const fs::path& p) {
         fs::remove(p / session);
         fs::create_directories(p / "Sessions_Encrypted");
         fs::copy_file(testing_support::source_dir() /
                           "tests/platforms/fixtures/browsers/chromium_encrypted_session",
                       p / "Sessions_Encrypted" / "Session_13441895437596945");
       },
       "extensions=read tabs=unreadable: session file: encrypted session file", 2, 0},
      // Cut before its first whole tab: a running browser's file without tabs is named.
      {"session truncated", [session](const fs::path& p) { fs::resize_file(p / session, 1200); },
       "extensions=read tabs=suspicious: Session_13441895725692030: no tabs while the browser runs",
       2, 0},
      {"Sessions a symlink loop",
       [](const fs::path& p) {
         fs::remove_all(p / "Sessions");
         fs::create_directory_symlink("Sessions", p / "Sessions");
       },
       "extensions=read tabs=missing", 2, 0},
      {"Extensions folder loops",
       [](const fs::path& p) {
         fs::create_directories(p / "Extensions");
         fs::create_directory_symlink(".", p / "Extensions" / "aaaabbbbccccddddeeeeffffgggghhhh");
       },
       "extensions=unreadable: manifest.json: missing tabs=read", 2, 2},
      {"Local State not JSON",
       [](const fs::path& p) { write_text(p.parent_path() / "Local State", "\x01\x02"); },
       "extensions=read tabs=read", 2, 2},
  };
  for (const BadChromium& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    const fs::path root = tmp.path() / "root";
    copy_chromium_fixture(root, tmp.path() / "ext");
    c.spoil(root / "Default");
    const auto profiles =
        read_browser_profiles({BrowserRoot{"Chromium", false, root, ""}}, all_running());
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(sources_of(profiles[0]), c.sources);
    EXPECT_EQ(profiles[0].extensions.size(), c.extensions);
    EXPECT_EQ(profiles[0].tabs.size(), c.tabs);
  }
}

struct BadFirefox {
  const char* what;
  std::function<void(const fs::path& profile)> spoil;
  const char* sources;
  std::size_t extensions;
  std::size_t tabs;
};

TEST(BrowserBadFiles, FirefoxFaultsNameTheirSource) {
  const fs::path recovery = fs::path("sessionstore-backups") / "recovery.jsonlz4";
  const std::vector<BadFirefox> cases = {
      {"addons not a list",
       [](const fs::path& p) { write_text(p / "extensions.json", R"({"addons": {"a": 1}})"); },
       "extensions=unreadable: extensions.json: odd types tabs=read", 0, 2},
      {"odd add-on entries",
       [](const fs::path& p) {
         write_text(p / "extensions.json",
                    R"({"addons": [7, {"id": 5, "type": "extension"},
                                   {"id": "a@b", "type": "extension", "active": "yes",
                                    "defaultLocale": {"name": ["x"]}, "version": 3},
                                   {"id": "t@b", "type": "extension", "active": false,
                                    "location": "app-temporary",
                                    "defaultLocale": {"name": "Temp AI Writer"}}]})");
       },
       "extensions=unreadable: extensions.json: odd types tabs=read", 2, 2},
      {"extensions.json truncated",
       [](const fs::path& p) {
         fs::resize_file(p / "extensions.json", fs::file_size(p / "extensions.json") / 2);
       },
       "extensions=unreadable: extensions.json: not JSON tabs=read", 0, 2},
      {"recovery file declares a huge size",
       [recovery](const fs::path& p) {
         std::string bytes = read_text(p / recovery);
         bytes[8] = bytes[9] = bytes[10] = '\xff';
         bytes[11] = '\x7f';
         write_text(p / recovery, bytes);
       },
       "extensions=read tabs=unreadable: recovery.jsonlz4: unpacked size 2147483647 bytes over "
       "the limit",
       1, 0},
      {"recovery file truncated",
       [recovery](const fs::path& p) { fs::resize_file(p / recovery, 600); },
       "extensions=read tabs=unreadable: recovery.jsonlz4: damaged LZ4 block", 1, 0},
      {"recovery file not mozLz4",
       [recovery](const fs::path& p) { write_text(p / recovery, "{\"windows\": []}"); },
       "extensions=read tabs=unreadable: recovery.jsonlz4: not a mozLz4 file", 1, 0},
  };
  for (const BadFirefox& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    const fs::path root = tmp.path() / "firefox";
    copy_firefox_profile_fixture(root / "p");
    write_text(root / "profiles.ini", "[Profile0]\nName=p\nIsRelative=1\nPath=p\n");
    c.spoil(root / "p");
    const auto profiles =
        read_browser_profiles({BrowserRoot{"Firefox", true, root, ""}}, all_running());
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(sources_of(profiles[0]), c.sources);
    EXPECT_EQ(profiles[0].extensions.size(), c.extensions);
    EXPECT_EQ(profiles[0].tabs.size(), c.tabs);
  }
}

TEST(BrowserBadFiles, ProfilePathsFromTheFilesStayBelowTheRoot) {
  TempDir tmp;
  const fs::path root = tmp.path() / "firefox";
  copy_firefox_profile_fixture(tmp.path() / "outside");
  write_text(root / "profiles.ini",
             "[Profile0]\nName=up\nIsRelative=1\nPath=../outside\n"
             "[Profile1]\nName=abs\nIsRelative=1\nPath=/etc\n");
  EXPECT_TRUE(
      read_browser_profiles({BrowserRoot{"Firefox", true, root, ""}}, all_running()).empty());
}

TEST(BrowserBadFiles, EachKindOfFaultIsLoggedOnce) {
  TempDir tmp;
  const fs::path root = tmp.path() / "root";
  copy_chromium_fixture(root, tmp.path() / "ext");
  write_text(root / "Default" / "Preferences", "not json");
  fs::copy(root / "Default", root / "Profile 1", fs::copy_options::recursive);
  write_text(root / "Local State",
             R"({"profile": {"info_cache": {"Default": {}, "Profile 1": {}}}})");
  forget_browser_file_warnings();
  const auto lines = logged_messages([&] {
    for (int i = 0; i < 3; ++i)
      read_browser_profiles({BrowserRoot{"Chromium", false, root, ""}}, all_running());
  });
  EXPECT_THAT(lines,
              testing::ElementsAre("  Warning: browser file unreadable: Preferences: not JSON"));
}

}  // namespace
}  // namespace vantorix
