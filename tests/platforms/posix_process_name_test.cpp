// The full-name rule shared by the Linux and macOS process listings.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platforms/posix/process_name.h"

namespace vantorix {
namespace {

struct NameCase {
  const char* what;
  const char* short_name;
  std::size_t limit;
  std::optional<std::string> argv0;
  std::optional<std::string> exe;
  const char* expected;
};

const NameCase kNameCases[] = {
    {"cut name completed from argv[0]", "telegram-deskto", kShortNameLimit, "telegram-desktop",
     std::nullopt, "telegram-desktop"},
    {"cut name completed from the executable", "whatsapp-for-li", kShortNameLimit, std::nullopt,
     "whatsapp-for-linux", "whatsapp-for-linux"},
    {"argv[0] that does not continue it is passed over", "simplescreenrec", kShortNameLimit, "ssr",
     "simplescreenrecorder", "simplescreenrecorder"},
    {"argv[0] wins over the executable", "telegram-deskto", kShortNameLimit,
     "telegram-desktop-beta", "telegram-desktop", "telegram-desktop-beta"},
    {"shorter names were never cut", "obs", kShortNameLimit, "obs-studio-longer-name", "obs-studio",
     "obs"},
    {"a candidate of the same length adds nothing", "abcdefghijklmno", kShortNameLimit,
     "abcdefghijklmno", std::nullopt, "abcdefghijklmno"},
    {"no candidate keeps the short name", "kworker/u8:1-ev", kShortNameLimit, std::nullopt,
     std::nullopt, "kworker/u8:1-ev"},
    {"candidates that do not start with it", "telegram-deskto", kShortNameLimit, "python3",
     "python3.11", "telegram-deskto"},
    // macOS: the kernel's name is cut at 16 bytes (the long name at 32); the executable's
    // base name completes it.
    {"macOS short name completed", "Microsoft Teams ", 16, std::nullopt,
     "Microsoft Teams (work or school)", "Microsoft Teams (work or school)"},
    {"macOS name under the limit stays", "Loom", 16, std::nullopt, "Loom Helper", "Loom"},
};

TEST(FullProcessName, Table) {
  for (const auto& c : kNameCases) {
    EXPECT_EQ(full_process_name(c.short_name, c.limit, c.argv0, c.exe), c.expected) << c.what;
  }
}

TEST(BaseName, TakesTheLastComponent) {
  EXPECT_EQ(base_name("/usr/bin/telegram-desktop"), "telegram-desktop");
  EXPECT_EQ(base_name("firefox"), "firefox");
  EXPECT_EQ(base_name("/opt/app/"), "");
}

}  // namespace
}  // namespace vantorix
