// Tabs come only from profiles a running browser has open, from every session file it may be
// writing: a planted file (empty, without tabs, named or dated in the future) adds nothing and
// hides nothing, and is named in the profile's sources. Profiles and extensions that a running
// browser's command line names are read too.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "browser_fixture.h"
#include "platforms/browser_open.h"
#include "platforms/browser_profiles.h"
#include "platforms/browser_readers.h"
#include "support/temp_dir.h"

namespace vantorix {
namespace {
namespace fs = std::filesystem;
using namespace testing_support;
using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// A public key made for these tests, and the id Chromium gave the folder that held it in its
// manifest (an unpacked copy of a store extension keeps the store's key, and so its id).
const std::string kKey =
    "MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEAzwAk4v/hJeDUMzSbqVTqY/qt5+dN1gbaMneh"
    "a+DjUPCtcQ+2xEb5so7lZUB016fzeQzTfGepsDN4Uv+j9lHIHv2DOHRLVq8bVRQM5cUfToJUaVv1vn/6"
    "rB9xObcdIb+ce2Qcc0Jl3AU2Uvph0/AW9Hbzu9OtprwuHFzDEP5LTW4FuqV70/jW3dKz/enEykHxZI0t"
    "w70frkhBXwL/t3UHidacrbBbPiUVvWQ2Zp5GcGYosVVpPOqEa21mBt366CFoV3YZAT5yPxNv8PDmNU4I"
    "Ia+s/GrQT1MWZUD0lhGKTg6TIpF3TNzBCPqYEVCz27vjVjVoURGZ5mZXaLtUwPZNcQIDAQAB";
const std::string kKeyId = "hgcbhhfpheddlenlcakkgcheflfbkdmp";

const std::string kSnssHeader("SNSS\x03\0\0\0", 8);
const char* const kRealSession = "Session_13441895725692030";

fs::file_time_type file_time(Clock::time_point t) { return fs::file_time_type::clock::from_sys(t); }

// When the browser of each case started, and how old the real session file is.
struct Times {
  Clock::time_point now = Clock::now();
  Clock::time_point started = now - 1h;
};

RunningBrowser browser(const std::string& name, std::optional<Clock::time_point> started,
                       std::optional<std::vector<fs::path>> open_files = std::nullopt) {
  RunningBrowser b;
  b.browser = name;
  b.firefox = name == "Firefox";
  b.pid = 42;
  b.started = started;
  b.open_files = std::move(open_files);
  return b;
}

struct Case {
  const char* what;
  std::function<void(const fs::path& profile, const Times& t)> plant;
  std::function<std::vector<RunningBrowser>(const fs::path& profile, const Times& t)> running;
  const char* sources;
  std::size_t tabs;
};

// Started an hour ago; nothing else known (Windows, macOS).
std::vector<RunningBrowser> started_before(const std::string& name, const Times& t) {
  return {browser(name, t.started)};
}

TEST(BrowserOpenProfiles, ChromiumSessionFilesTakenTogether) {
  const std::vector<Case> cases = {
      {"the real file only", [](const fs::path&, const Times&) {},
       [](const fs::path&, const Times& t) { return started_before("Chromium", t); },
       "extensions=read tabs=read", 2},
      {"an SNSS header named in the future beside the real file",
       [](const fs::path& p, const Times&) {
         write_text(p / "Sessions" / "Session_99999999999999999999", kSnssHeader);
       },
       [](const fs::path&, const Times& t) { return started_before("Chromium", t); },
       "extensions=read tabs=suspicious: Session_99999999999999999999: named in the future", 2},
      {"... the same, dated before the start: named all the same",
       [](const fs::path& p, const Times& t) {
         const fs::path decoy = p / "Sessions" / "Session_99999999999999999999";
         write_text(decoy, kSnssHeader);
         fs::last_write_time(decoy, file_time(t.started - 1h));
       },
       [](const fs::path&, const Times& t) { return started_before("Chromium", t); },
       "extensions=read tabs=suspicious: Session_99999999999999999999: named in the future", 2},
      {"an empty file, newest by name",
       [](const fs::path& p, const Times&) {
         write_text(p / "Sessions" / "Session_13441895725692099", "");
       },
       [](const fs::path&, const Times& t) { return started_before("Chromium", t); },
       "extensions=read tabs=suspicious: Session_13441895725692099: empty", 2},
      {"a header dated in the future",
       [](const fs::path& p, const Times& t) {
         const fs::path decoy = p / "Sessions" / "Session_13441895725692031";
         write_text(decoy, kSnssHeader);
         fs::last_write_time(decoy, file_time(t.now + 24h));
       },
       [](const fs::path&, const Times& t) { return started_before("Chromium", t); },
       "extensions=read tabs=suspicious: Session_13441895725692031: dated in the future", 2},
      {"only a header while the browser runs",
       [](const fs::path& p, const Times&) {
         fs::remove(p / "Sessions" / kRealSession);
         write_text(p / "Sessions" / "Session_13441895725692031", kSnssHeader);
       },
       [](const fs::path&, const Times& t) { return started_before("Chromium", t); },
       "extensions=read tabs=suspicious: Session_13441895725692031: no tabs while the browser "
       "runs",
       0},
      {"the last session of an earlier run is not open",
       [](const fs::path& p, const Times& t) {
         fs::last_write_time(p / "Sessions" / kRealSession, file_time(t.started - 1h));
       },
       [](const fs::path&, const Times& t) { return started_before("Chromium", t); },
       "extensions=read tabs=missing", 0},
      {"the file the browser holds open counts whatever its time (Linux)",
       [](const fs::path& p, const Times& t) {
         fs::last_write_time(p / "Sessions" / kRealSession, file_time(t.started - 1h));
         write_text(p / "Sessions" / "Session_99999999999999999999", kSnssHeader);
       },
       [](const fs::path& p, const Times& t) {
         return std::vector<RunningBrowser>{
             browser("Chromium", t.started,
                     std::vector<fs::path>{fs::canonical(p / "Sessions" / kRealSession),
                                           fs::canonical(p) / "History"})};
       },
       "extensions=read tabs=suspicious: Session_99999999999999999999: named in the future", 2},
      {"nothing known of the browser: every file is read",
       [](const fs::path& p, const Times& t) {
         fs::last_write_time(p / "Sessions" / kRealSession, file_time(t.started - 24h));
       },
       [](const fs::path&, const Times&) {
         return std::vector<RunningBrowser>{browser("Chromium", std::nullopt)};
       },
       "extensions=read tabs=read", 2},
      {"the browser does not run", [](const fs::path&, const Times&) {},
       [](const fs::path&, const Times&) { return std::vector<RunningBrowser>{}; },
       "extensions=read tabs=closed", 0},
      {"another browser runs", [](const fs::path&, const Times&) {},
       [](const fs::path&, const Times& t) { return started_before("Chrome", t); },
       "extensions=read tabs=closed", 0},
      {"the running browser holds another profile open (Linux)",
       [](const fs::path&, const Times&) {},
       [](const fs::path& p, const Times& t) {
         return std::vector<RunningBrowser>{browser(
             "Chromium", t.started,
             std::vector<fs::path>{fs::canonical(p.parent_path()) / "Profile 1" / "History"})};
       },
       "extensions=read tabs=closed", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    const fs::path root = tmp.path() / "chromium";
    copy_chromium_fixture(root, tmp.path() / "ext");
    const fs::path profile = root / "Default";
    const Times t;
    fs::last_write_time(profile / "Sessions" / kRealSession, file_time(t.now - 10min));
    c.plant(profile, t);
    const auto profiles =
        read_browser_profiles({BrowserRoot{"Chromium", false, root, ""}}, c.running(profile, t));
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(sources_of(profiles[0]), c.sources);
    EXPECT_EQ(profiles[0].tabs.size(), c.tabs);
    EXPECT_EQ(profiles[0].open, std::string(c.sources).find("closed") == std::string::npos);
  }
}

TEST(BrowserOpenProfiles, FirefoxSessionFilesTakenTogether) {
  const fs::path backups = "sessionstore-backups";
  const std::string no_windows = moz_lz4(R"({"windows": []})");
  const std::vector<Case> cases = {
      {"an empty session dated in the future beside the recovery file",
       [&](const fs::path& p, const Times& t) {
         write_text(p / "sessionstore.jsonlz4", no_windows);
         fs::last_write_time(p / "sessionstore.jsonlz4", file_time(t.now + 24h));
       },
       [](const fs::path&, const Times& t) { return started_before("Firefox", t); },
       "extensions=read tabs=suspicious: sessionstore.jsonlz4: dated in the future", 2},
      {"the recovery file emptied, the tabs in its backup",
       [&](const fs::path& p, const Times&) {
         fs::rename(p / backups / "recovery.jsonlz4", p / backups / "recovery.baklz4");
         write_text(p / backups / "recovery.jsonlz4", no_windows);
       },
       [](const fs::path&, const Times& t) { return started_before("Firefox", t); },
       "extensions=read tabs=suspicious: recovery.jsonlz4: no tabs while the browser runs", 2},
      {"an empty recovery file",
       [&](const fs::path& p, const Times&) {
         fs::copy_file(p / backups / "recovery.jsonlz4", p / "sessionstore.jsonlz4");
         write_text(p / backups / "recovery.jsonlz4", "");
       },
       [](const fs::path&, const Times& t) { return started_before("Firefox", t); },
       "extensions=read tabs=suspicious: recovery.jsonlz4: empty", 2},
      {"the browser does not run", [](const fs::path&, const Times&) {},
       [](const fs::path&, const Times&) { return std::vector<RunningBrowser>{}; },
       "extensions=read tabs=closed", 0},
      {"the running browser holds another profile open (Linux)",
       [](const fs::path&, const Times&) {},
       [](const fs::path& p, const Times& t) {
         return std::vector<RunningBrowser>{browser(
             "Firefox", t.started,
             std::vector<fs::path>{fs::canonical(p.parent_path()) / "q" / "places.sqlite"})};
       },
       "extensions=read tabs=closed", 0},
      {"the running browser holds this one open (Linux)", [](const fs::path&, const Times&) {},
       [](const fs::path& p, const Times& t) {
         return std::vector<RunningBrowser>{browser(
             "Firefox", t.started, std::vector<fs::path>{fs::canonical(p) / "places.sqlite"})};
       },
       "extensions=read tabs=read", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    const fs::path root = tmp.path() / "firefox";
    copy_firefox_profile_fixture(root / "p");
    write_text(root / "profiles.ini", "[Profile0]\nName=p\nIsRelative=1\nPath=p\n");
    const Times t;
    c.plant(root / "p", t);
    const auto profiles =
        read_browser_profiles({BrowserRoot{"Firefox", true, root, ""}}, c.running(root / "p", t));
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(sources_of(profiles[0]), c.sources);
    EXPECT_EQ(profiles[0].tabs.size(), c.tabs);
  }
}

// A portable Chromium's folder and a Firefox profile on a stick, named only on command lines; a
// folder already among the usual ones is read once; an Electron program's folder is no profile.
TEST(BrowserOpenProfiles, ProfilesNamedOnCommandLines) {
  TempDir tmp;
  const fs::path portable = tmp.path() / "portable data";
  copy_chromium_fixture(portable, tmp.path() / "ext");
  const fs::path usual = tmp.path() / "home" / ".mozilla" / "firefox";
  copy_firefox_profile_fixture(usual / "a.default");
  write_text(usual / "profiles.ini", "[Profile0]\nName=default\nIsRelative=1\nPath=a.default\n");
  const fs::path stick = tmp.path() / "media" / "usb" / "ff";
  copy_firefox_profile_fixture(stick);
  const fs::path electron = tmp.path() / "code-data";
  write_text(electron / "Preferences", "{}");
  write_text(electron / "Local State", "{}");

  RunningBrowser chromium = browser("Chromium", std::nullopt);
  chromium.profile_dir = portable;
  RunningBrowser on_stick = browser("Firefox", std::nullopt);
  on_stick.profile_dir = stick;
  RunningBrowser again = browser("Firefox", std::nullopt);
  again.profile_dir = usual / "a.default";
  RunningBrowser code = browser("Chromium", std::nullopt);
  code.profile_dir = electron;
  RunningBrowser relative = browser("Chromium", std::nullopt);
  relative.profile_dir = "relative/dir";
  const auto profiles = read_browser_profiles({BrowserRoot{"Firefox", true, usual, ""}},
                                              {chromium, on_stick, again, code, relative});
  ASSERT_THAT(profile_names(profiles),
              testing::ElementsAre("Firefox/default", "Chromium/Default", "Firefox/ff"));
  for (const BrowserProfile& p : profiles) {
    EXPECT_EQ(sources_of(p), "extensions=read tabs=read") << p.profile;
    EXPECT_EQ(p.tabs.size(), 2u) << p.profile;
  }
}

TEST(BrowserOpenProfiles, ExtensionsLoadedFromTheCommandLine) {
  TempDir tmp;
  const fs::path root = tmp.path() / "chromium";
  copy_chromium_fixture(root, tmp.path() / "ext");
  // An AI extension renamed to something harmless: its manifest keeps the store's key, so it
  // keeps the store's id.
  write_text(tmp.path() / "notes" / "manifest.json",
             R"({"manifest_version": 3, "name": "Study notes", "version": "2.0", "key": ")" + kKey +
                 R"("})");
  write_text(tmp.path() / "plain" / "manifest.json",
             R"({"manifest_version": 3, "name": "ChatGPT Helper", "version": "0.1"})");
  write_text(tmp.path() / "theme" / "manifest.json",
             R"({"manifest_version": 3, "name": "Dark", "version": "1", "theme": {}})");
  RunningBrowser b = browser("Chromium", std::nullopt);
  b.load_extensions = {tmp.path() / "notes", tmp.path() / "plain", tmp.path() / "theme",
                       tmp.path() / "gone", "relative"};
  const auto profiles = read_browser_profiles({BrowserRoot{"Chromium", false, root, ""}}, {b});
  ASSERT_EQ(profiles.size(), 1u);
  const std::string plain_id = chromium_extension_id(fs::canonical(tmp.path() / "plain").string());
  EXPECT_THAT(describe_extensions(profiles[0]),
              testing::IsSupersetOf({kKeyId + "|Study notes|2.0|on|unpacked",
                                     plain_id + "|ChatGPT Helper|0.1|on|unpacked"}));
  EXPECT_EQ(profiles[0].extensions.size(), 4u) << "the theme and the missing folder are none";
  // A closed profile is given none of a running browser's extensions.
  EXPECT_EQ(
      read_browser_profiles({BrowserRoot{"Chromium", false, root, ""}}, {})[0].extensions.size(),
      2u);
}

TEST(BrowserOpenProfiles, ChromiumExtensionIds) {
  // Without a key, from the folder's path, as Chromium derives it.
  EXPECT_EQ(chromium_extension_id("/home/student/notes"), "gpdkfadgjpinegpfnofecdfdeehepbae");
}

}  // namespace
}  // namespace vantorix
