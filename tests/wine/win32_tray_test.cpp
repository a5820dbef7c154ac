// The Windows tray's own thread and window, run under wine: with a display (the test desktop) it
// shows its icon; without one it reports no tray. Either way start, update and stop keep the
// promises start-up and shutdown rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <thread>

#include "core/state.h"
#include "support/captured_log.h"
#include "tray/notify_icon_win.h"
#include "tray/tray_icon.h"

namespace vantorix {
namespace {

using testing_support::logged_messages;
using namespace std::chrono_literals;

bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(WindowsTray, StartsOnceAndStopsInOrder) {
  State session;
  TrayIcon tray(session);
  const std::vector<std::string> started = logged_messages([&] { tray.start(); });
  const bool shown = tray.running();
  if (shown) {
    ASSERT_FALSE(started.empty());
    EXPECT_EQ(started.front(), "  ✅ Tray icon thread started (non-daemon)");
  } else {
    EXPECT_EQ(started,
              std::vector<std::string>{"  ⚠️ System tray not available - tray icon disabled"});
  }
  // A second start and the updates of a scan log nothing, whether or not the icon is up.
  const std::vector<std::string> again = logged_messages([&] {
    tray.start();
    tray.update_status(false);
    tray.update_status(true);
  });
  for (const std::string& line : again) {
    EXPECT_TRUE(line == "  🔧 Creating tray icon..." ||
                line == "  🔧 Starting tray icon event loop...")
        << line;
  }
  std::vector<std::string> ended;
  const std::vector<std::string> stopped = logged_messages([&] {
    tray.stop();
    EXPECT_TRUE(tray.join(5s)) << "the tray's thread did not end after stop()";
  });
  EXPECT_FALSE(tray.running());
  if (shown) {
    EXPECT_TRUE(has(stopped, "  ℹ️ Tray icon event loop ended") ||
                has(again, "  ℹ️ Tray icon event loop ended"));
  }
  EXPECT_TRUE(tray.join(0ms));
}

// A stop right after start: the thread must not go on to show the icon and keep the process
// alive.
TEST(WindowsTray, StopRightAfterStartEndsTheThread) {
  State session;
  for (int i = 0; i < 3; ++i) {
    TrayIcon tray(session);
    logged_messages([&] {
      tray.start();
      tray.stop();
      EXPECT_TRUE(tray.join(5s)) << "round " << i;
    });
  }
}

// Whether the notification area knows the agent's icon: only a known icon can be modified.
bool icon_known(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = 1;
  return ::Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

// The notification area forgets the icon, as when Explorer is restarted: the next update adds
// it again, the old images go, and a run of failures logs one line.
TEST(WindowsTray, AnIconTheNotificationAreaLostIsAddedAgainAndLoggedOnce) {
  State session;
  TrayIcon tray(session);
  logged_messages([&] { tray.start(); });
  if (!tray.running()) GTEST_SKIP() << "no desktop for the tray here";
  HWND window = ::FindWindowW(L"VantorixTrayWindow", nullptr);
  ASSERT_NE(window, nullptr);
  bool shown = false;
  for (int i = 0; i < 500 && !(shown = icon_known(window)); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(shown) << "the icon never appeared";

  NOTIFYICONDATAW gone{};
  gone.cbSize = sizeof gone;
  gone.hWnd = window;
  gone.uID = 1;
  ASSERT_TRUE(::Shell_NotifyIconW(NIM_DELETE, &gone));
  const std::vector<std::string> lines = logged_messages([&] {
    tray.update_status(false);
    tray.update_status(true);
    tray.update_status(false);
    bool back = false;
    for (int i = 0; i < 500 && !(back = icon_known(window)); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(back) << "the icon was not added again";
    tray.stop();  // after the updates in the loop's queue
    EXPECT_TRUE(tray.join(5s));
  });
  const auto failures = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("  ⚠️ Tray status update failed: ", 0) == 0;
  });
  EXPECT_EQ(failures, 1) << ::testing::PrintToString(lines);
}

// The agent is per-monitor DPI aware, so Windows no longer scales its icon: the shield must be
// drawn at the small-icon size of the monitor's scale (100 % to 200 %), not at one fixed size.
TEST(WindowsTray, TheShieldIsDrawnAtTheSmallIconSizeOfTheScale) {
  const struct {
    unsigned dpi;
    int pixels;
  } scales[] = {{96, 16}, {120, 20}, {144, 24}, {192, 32}};
  for (const auto& scale : scales) {
    EXPECT_EQ(notify_icon_size(scale.dpi), scale.pixels) << scale.dpi << " dpi";
    for (bool clean : {true, false}) {
      const RgbaImage image = notify_icon_image(clean, scale.dpi);
      ASSERT_EQ(image.size(), scale.pixels) << scale.dpi << " dpi";
      // Opaque in the middle of the shield, in its own colour: green or red.
      const Rgba middle = image.at(scale.pixels / 2, scale.pixels / 4);
      EXPECT_EQ(middle.a, 255) << scale.dpi << " dpi";
      EXPECT_EQ(middle.g > middle.r, clean) << scale.dpi << " dpi";
    }
  }
}

}  // namespace
}  // namespace vantorix
