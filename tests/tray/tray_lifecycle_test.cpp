// The tray without a usable display: it must warn, leave no thread behind and ignore updates.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/state.h"
#include "support/fake_programs.h"
#include "tray/tray_icon.h"

namespace vantorix {
namespace {

using testing_support::ScopedEnv;

std::size_t thread_count() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/task")) {
    ++n;
  }
  return n;
}

// A display name no X server listens on.
std::string dead_display() {
  for (int n = 917; n < 999; ++n) {
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) {
      return ":" + std::to_string(n);
    }
  }
  return ":999";
}

bool warns_tray_disabled(const std::string& out) {
  return out.find("  ⚠️ ") != std::string::npos &&
         out.find("tray icon disabled") != std::string::npos;
}

class TrayWithoutDisplay : public ::testing::TestWithParam<std::optional<std::string>> {};

TEST_P(TrayWithoutDisplay, WarnsAndLeavesNothingRunning) {
  ScopedEnv display("DISPLAY", GetParam());
  const std::size_t threads_before = thread_count();
  State session;
  TrayIcon tray(session);

  ::testing::internal::CaptureStdout();
  tray.start();
  // Before stop(), which clears it whatever start() did.
  const bool running_after_start = tray.running();
  tray.update_status(false);
  tray.update_status(true);
  tray.stop();
  const std::string out = ::testing::internal::GetCapturedStdout();

  EXPECT_TRUE(warns_tray_disabled(out)) << out;
  EXPECT_EQ(out.find("Tray icon thread started"), std::string::npos) << out;
  EXPECT_EQ(out.find("🔧"), std::string::npos) << out;
  EXPECT_FALSE(running_after_start);
  EXPECT_TRUE(tray.join(std::chrono::milliseconds(0)));
  EXPECT_EQ(thread_count(), threads_before);
}

INSTANTIATE_TEST_SUITE_P(NoDisplay, TrayWithoutDisplay,
                         ::testing::Values(std::nullopt, std::optional<std::string>(""),
                                           std::optional<std::string>(dead_display())));

TEST(TrayWithoutDisplay, SetupTrayStillReturnsTheTrayAndUpdatesDoNothing) {
  ScopedEnv display("DISPLAY", std::nullopt);
  State session;
  ::testing::internal::CaptureStdout();
  TrayIcon* tray = setup_tray(session);
  const std::string setup_out = ::testing::internal::GetCapturedStdout();
  ASSERT_NE(tray, nullptr);
  EXPECT_TRUE(warns_tray_disabled(setup_out)) << setup_out;
  EXPECT_FALSE(tray->running());

  ::testing::internal::CaptureStdout();
  update_tray_status(false);
  update_tray_status(true);
  stop_tray(tray);
  EXPECT_TRUE(join_tray(tray, std::chrono::milliseconds(0)));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(TrayWithoutDisplay, SecondStartWarnsAgainAndStillRunsNothing) {
  ScopedEnv display("DISPLAY", std::nullopt);
  const std::size_t threads_before = thread_count();
  State session;
  TrayIcon tray(session);
  ::testing::internal::CaptureStdout();
  tray.start();
  tray.start();
  const std::string out = ::testing::internal::GetCapturedStdout();
  const auto first = out.find("tray icon disabled");
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_NE(out.find("tray icon disabled", first + 1), std::string::npos) << out;
  EXPECT_FALSE(tray.running());
  EXPECT_EQ(thread_count(), threads_before);
}

}  // namespace
}  // namespace vantorix
