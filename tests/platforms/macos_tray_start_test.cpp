// The macOS tray needs no X display: its helper is started without the probe that Linux uses.
#include <gtest/gtest.h>

#include "support/fake_programs.h"
#include "tray/tray_icon.h"

namespace vantorix {
namespace {

using testing_support::ScopedEnv;

TEST(MacosTray, TheHelperStartsWithoutAnXDisplay) {
  for (const char* display : {static_cast<const char*>(nullptr), "", ":917"}) {
    ScopedEnv env("DISPLAY", display ? std::optional<std::string>(display) : std::nullopt);
    const TrayHelperSetup setup = default_tray_helper();
    ASSERT_TRUE(setup.display_answers);
    EXPECT_TRUE(setup.display_answers()) << (display ? display : "unset");
  }
}

}  // namespace
}  // namespace vantorix
