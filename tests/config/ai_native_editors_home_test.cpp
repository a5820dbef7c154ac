// The home-folder fallback of the POSIX systems (the Windows build takes the profile folder).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "config/ai_extensions.h"

namespace vantorix {
namespace {

// Without HOME (or with it empty) the account's home folder from the user database stands in, as
// for every other detector.
TEST(AiNativeEditors, HomeFallsBackToTheUserDatabase) {
  const passwd* account = ::getpwuid(::getuid());
  ASSERT_NE(account, nullptr);
  // Cursor's first candidate under the home folder on this build's system.
  const std::string expected =
      std::string(account->pw_dir) + (THIS_SYSTEM == TableSystem::kMacos
                                          ? "/Applications/Cursor.app/Contents/MacOS/Cursor"
                                          : "/.local/bin/cursor");
  const char* saved = std::getenv("HOME");
  std::string saved_value = saved != nullptr ? saved : "";
  for (bool unset : {true, false}) {
    if (unset) {
      ::unsetenv("HOME");
    } else {
      ::setenv("HOME", "", 1);
    }
    auto editors = build_ai_native_editors();
    EXPECT_THAT(editors[0].paths, ::testing::Contains(expected))
        << (unset ? "HOME unset" : "HOME empty");
  }
  if (saved != nullptr) ::setenv("HOME", saved_value.c_str(), 1);
}

}  // namespace
}  // namespace vantorix
