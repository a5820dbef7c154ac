// The menu and its actions need a QApplication; Qt's offscreen platform gives one without a
// display. As in the agent, it lives on a thread of its own.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QList>
#include <QMenu>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/state.h"
#include "support/fake_programs.h"
#include "support/temp_dir.h"
#include "tray/helper/tray_menu.h"
#include "tray/tray_icon.h"

namespace vantorix {
namespace {

using testing_support::ScopedEnv;
using testing_support::TempDir;

struct Entry {
  bool separator;
  std::string text;
  bool enabled;
};

// Runs `body` on a new thread that owns an offscreen QApplication.
template <typename Body>
void with_offscreen_app(Body body) {
  TempDir runtime("vantorix-tray-runtime");  // mode 0700, as Qt wants
  ScopedEnv runtime_env("XDG_RUNTIME_DIR", runtime.path().string());
  std::thread qt_thread([&body] {
    std::string name = "vantorix";
    std::string flag = "-platform";
    std::string platform = "offscreen";
    std::vector<char*> argv{name.data(), flag.data(), platform.data(), nullptr};
    int argc = 3;
    QApplication app(argc, argv.data());
    body();
  });
  qt_thread.join();
}

TEST(TrayMenu, EntriesAndTheirActions) {
  std::vector<Entry> entries;
  int status_chosen = 0;
  int quit_chosen = 0;
  std::string throwing_out;
  with_offscreen_app([&] {
    std::unique_ptr<QMenu> menu(build_tray_menu([&] { ++status_chosen; }, [&] { ++quit_chosen; }));
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    for (QAction* a : actions) {
      entries.push_back({a->isSeparator(), a->text().toStdString(), a->isEnabled()});
    }
    ASSERT_EQ(actions.size(), 5);
    actions[2]->trigger();
    actions[4]->trigger();

    // An action that throws is logged and never reaches Qt's loop.
    std::unique_ptr<QMenu> failing(
        build_tray_menu([] { throw std::runtime_error("no state"); }, [] {}));
    ASSERT_NE(failing, nullptr);
    ::testing::internal::CaptureStdout();
    failing->actions()[2]->trigger();
    throwing_out = ::testing::internal::GetCapturedStdout();
  });

  ASSERT_EQ(entries.size(), 5u);
  EXPECT_FALSE(entries[0].separator);
  EXPECT_EQ(entries[0].text, "Vantorix Agent v2.1");
  EXPECT_FALSE(entries[0].enabled);
  EXPECT_TRUE(entries[1].separator);
  EXPECT_EQ(entries[2].text, "📊 Status");
  EXPECT_TRUE(entries[2].enabled);
  EXPECT_TRUE(entries[3].separator);
  EXPECT_EQ(entries[4].text, "❌ Quit");
  EXPECT_TRUE(entries[4].enabled);
  EXPECT_EQ(status_chosen, 1);
  EXPECT_EQ(quit_chosen, 1);
  EXPECT_NE(throwing_out.find("  ⚠️ Tray menu action failed: no state"), std::string::npos)
      << throwing_out;
}

TEST(TrayMenu, StatusLogsTheSession) {
  State session;
  session.start_exam("token", "secret");
  session.record_screenshot();
  session.record_screenshot();
  session.add_violation("markdown_paste");
  const std::string violations = std::to_string(session.snapshot().violations.size());
  ASSERT_NE(violations, "0");
  TrayIcon tray(session);
  ::testing::internal::CaptureStdout();
  tray.show_status();
  const std::string status_out = ::testing::internal::GetCapturedStdout();
  // Three log entries, each "[time] message"; the first message starts with a line break.
  EXPECT_NE(status_out.find("] \n📊 Status: Active\n"), std::string::npos) << status_out;
  EXPECT_NE(status_out.find("]    Screenshots: 2\n"), std::string::npos) << status_out;
  EXPECT_NE(status_out.find("]    Violations: " + violations + "\n"), std::string::npos)
      << status_out;
}

TEST(TrayMenu, StatusWhileIdleStillCounts) {
  State session;
  session.record_screenshot();
  const std::string violations = std::to_string(session.snapshot().violations.size());
  TrayIcon tray(session);
  ::testing::internal::CaptureStdout();
  tray.show_status();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("📊 Status: Idle\n"), std::string::npos) << out;
  EXPECT_NE(out.find("]    Screenshots: 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("]    Violations: " + violations + "\n"), std::string::npos) << out;
}

TEST(TrayMenuDeathTest, QuitEndsTheProcessWithStatusZero) {
  EXPECT_EXIT(
      {
        State session;
        TrayIcon tray(session);
        tray.quit_app();
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vantorix
