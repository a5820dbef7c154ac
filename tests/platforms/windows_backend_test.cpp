// The Windows back-end's logic against the in-memory Win32 fake.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitoring/processes.h"
#include "platforms/windows/windows_backend.h"
#include "support/captured_log.h"
#include "support/fake_win32_api.h"

namespace vantorix {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::FakeWin32Api;
using testing_support::logged_messages;

const std::string kMutex = "Global\\VantorixAgentMutex";
const std::string kBase = "Software\\Classes\\vantorix";
const std::string kCommand = kBase + "\\shell\\open\\command";

struct BackendTest : ::testing::Test {
  FakeWin32Api api;
  bool port_answers = false;
  int probes = 0;
  WindowsBackend backend{api, [this] {
                           ++probes;
                           return port_answers;
                         }};
};

TEST_F(BackendTest, TheFirstAgentHoldsTheMutexAndASecondIsRefusedWhileItLives) {
  ASSERT_TRUE(backend.check_single_instance());
  EXPECT_EQ(api.mutex_handles(kMutex), 1);

  WindowsBackend second(api, [] { return false; });
  EXPECT_FALSE(second.check_single_instance());
  // The refused agent's handle stays open until its process ends.
  EXPECT_EQ(api.mutex_handles(kMutex), 2);
  EXPECT_EQ(probes, 0);

  backend.release_single_instance();
  EXPECT_FALSE(backend.holds_mutex());
  EXPECT_EQ(api.mutex_handles(kMutex), 1);
  backend.release_single_instance();  // nothing held: does nothing
  EXPECT_EQ(api.mutex_handles(kMutex), 1);
}

TEST_F(BackendTest, AMutexThatCannotBeCreatedFallsBackToThePortProbe) {
  api.mutex_error = FakeWin32Api::kAccessDenied;
  for (bool answers : {false, true}) {
    port_answers = answers;
    bool admitted = false;
    auto lines = logged_messages([&] { admitted = backend.check_single_instance(); });
    EXPECT_EQ(admitted, !answers);
    EXPECT_THAT(lines, ElementsAre("  Warning: Mutex check failed: [WinError 5] fake failure"));
    EXPECT_FALSE(backend.holds_mutex());
  }
  EXPECT_EQ(probes, 2);
  backend.release_single_instance();  // no handle to close
}

TEST_F(BackendTest, RegistrationWritesTheSchemeKeysWithExactValuesAndClosesThem) {
  api.exe_path = "C:\\Users\\Zoë\\Agent\\vantorix-agent.exe";
  std::vector<std::string> lines;
  lines = logged_messages([&] { EXPECT_TRUE(backend.register_protocol("vantorix")); });
  EXPECT_THAT(lines, ElementsAre("  Protocol 'vantorix://' registered"));

  struct Expected {
    std::string key, name, data;
  };
  for (const Expected& e : std::vector<Expected>{
           {kBase, "", "URL:vantorix Protocol"},
           {kBase, "URL Protocol", ""},
           {kBase + "\\DefaultIcon", "", "\"C:\\Users\\Zoë\\Agent\\vantorix-agent.exe\",0"},
           {kCommand, "", "\"C:\\Users\\Zoë\\Agent\\vantorix-agent.exe\" \"%1\""},
       }) {
    EXPECT_EQ(api.value(e.key, e.name), e.data) << e.key << " [" << e.name << "]";
  }
  EXPECT_TRUE(api.key_exists(kBase + "\\shell\\open"));
  EXPECT_FALSE(api.value(kBase + "\\shell").has_value());  // key only
  EXPECT_EQ(api.open_keys(), 0u);
  EXPECT_TRUE(backend.is_protocol_registered("vantorix"));
}

TEST_F(BackendTest, AKeyThatCannotBeWrittenGivesTheWarningAndKeepsWhatWasWritten) {
  api.unwritable_keys.insert("software\\classes\\vantorix\\defaulticon");
  bool result = true;
  auto lines = logged_messages([&] { result = backend.register_protocol("vantorix"); });
  EXPECT_FALSE(result);
  EXPECT_THAT(lines,
              ElementsAre("  Warning: Protocol registration failed: [WinError 5] fake failure"));
  EXPECT_EQ(api.value(kBase), "URL:vantorix Protocol");
  EXPECT_FALSE(api.key_exists(kCommand));
  EXPECT_EQ(api.open_keys(), 0u);
}

TEST_F(BackendTest, TheRegistrationTestComparesTheCommandInLowerCase) {
  ASSERT_TRUE(backend.register_protocol("vantorix"));
  struct Case {
    std::string running_exe;
    bool registered;
  };
  for (const Case& c : std::vector<Case>{
           {"c:\\program files\\vantorix\\VANTORIX-AGENT.EXE", true},
           {"C:\\Program Files\\Vantorix\\vantorix-agent.exe", true},
           {"D:\\Moved\\vantorix-agent.exe", false},
       }) {
    api.exe_path = c.running_exe;
    EXPECT_EQ(backend.is_protocol_registered("vantorix"), c.registered) << c.running_exe;
  }
  EXPECT_FALSE(backend.is_protocol_registered("other"));  // no key at all
  api.set_number_value(kCommand, "", 1);
  EXPECT_FALSE(backend.is_protocol_registered("vantorix"));  // not text
  EXPECT_EQ(api.open_keys(), 0u);
}

TEST_F(BackendTest, AMovedAgentRegistersAgainAndARegisteredOneLogsNothing) {
  ASSERT_TRUE(backend.register_protocol("vantorix"));
  auto quiet =
      logged_messages([&] { EXPECT_TRUE(backend.ensure_protocol_registered("vantorix")); });
  EXPECT_THAT(quiet, IsEmpty());

  api.exe_path = "D:\\Moved\\vantorix-agent.exe";
  auto lines =
      logged_messages([&] { EXPECT_TRUE(backend.ensure_protocol_registered("vantorix")); });
  EXPECT_THAT(lines, ElementsAre("  Registering vantorix:// protocol handler...",
                                 "  Protocol 'vantorix://' registered"));
  EXPECT_EQ(api.value(kCommand), "\"D:\\Moved\\vantorix-agent.exe\" \"%1\"");
}

TEST_F(BackendTest, RemovalDeletesTheKeysAndPassesOverOnesStillInUse) {
  ASSERT_TRUE(backend.register_protocol("vantorix"));
  ASSERT_TRUE(backend.register_protocol("other"));
  // Another program's verb under shell keeps shell and the scheme's key alive.
  api.close_key(api.create_key(kBase + "\\shell\\edit"));

  auto lines = logged_messages([&] { EXPECT_TRUE(backend.unregister_protocol("vantorix")); });
  EXPECT_THAT(lines, IsEmpty());
  EXPECT_FALSE(api.key_exists(kCommand));
  EXPECT_FALSE(api.key_exists(kBase + "\\shell\\open"));
  EXPECT_FALSE(api.key_exists(kBase + "\\DefaultIcon"));
  EXPECT_TRUE(api.key_exists(kBase + "\\shell\\edit"));
  EXPECT_TRUE(api.key_exists(kBase));
  EXPECT_FALSE(backend.is_protocol_registered("vantorix"));
  EXPECT_TRUE(backend.is_protocol_registered("other"));  // another scheme is untouched

  EXPECT_TRUE(backend.unregister_protocol("never-registered"));
}

TEST_F(BackendTest, TheProcessSnapshotGivesWholeNamesToTheBlockedAppScan) {
  api.processes = {{4, "System"},
                   {812, "Streamlabs OBS.exe"},  // longer than a Linux process name can be
                   {900, ""},
                   {1200, "NVIDIA Share.exe"},
                   {1300, "explorer.exe"}};
  SnapshotProcessSource source(api);
  BlockedProcessMatcher windows_tables(process_tables_for(TableSystem::kWindows));
  Json hits = scan_processes(source, windows_tables);
  EXPECT_EQ(hits.dump(),
            R"([{"process":"streamlabs obs.exe","name":"Streamlabs","pid":812},)"
            R"({"process":"nvidia share.exe","name":"NVIDIA ShadowPlay","pid":1200}])");

  EXPECT_EQ(snapshot_process_name(api, 1200), "NVIDIA Share.exe");
  EXPECT_EQ(snapshot_process_name(api, 4242), std::nullopt);

  api.snapshot_fails = true;
  auto lines =
      logged_messages([&] { EXPECT_EQ(scan_processes(source, windows_tables), Json::array()); });
  EXPECT_THAT(lines, ElementsAre("  ⚠️ Process scan error: [WinError 5] fake failure"));
}

// Measured on each request: a session that loses its input desktop (locked, or the agent
// started as a service) reports blind window scans until the desktop is back.
TEST_F(BackendTest, CoverageSaysNoWindowsWithoutAnInputDesktop) {
  const std::string seen =
      R"({"session":"windows","compositor":null,"windows":"all","clipboard":"windows",)"
      R"("processes":"all"})";
  const std::string blind =
      R"({"session":"windows","compositor":null,"windows":"none","clipboard":"windows",)"
      R"("processes":"all"})";
  EXPECT_EQ(coverage_record(backend.desktop_coverage()).dump(), seen);
  api.input_desktop = false;
  EXPECT_EQ(coverage_record(backend.desktop_coverage()).dump(), blind);
  api.input_desktop = true;
  EXPECT_EQ(coverage_record(backend.desktop_coverage()).dump(), seen);
}

}  // namespace
}  // namespace vantorix
