// The Info.plist that a macOS build puts into the agent's bundle parses as a property list and
// names the vantorix URL scheme.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/test_paths.h"

namespace vantorix {
namespace {

std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, pipe) != nullptr) out += buf;
  ::pclose(pipe);
  return out;
}

TEST(InfoPlist, ParsesAndNamesTheScheme) {
  const std::filesystem::path plist = testing_support::binary_dir() / "macos/Info.plist";
  ASSERT_TRUE(std::filesystem::exists(plist));
  const std::string script =
      "import plistlib,sys\n"
      "p = plistlib.load(open(sys.argv[1], 'rb'))\n"
      "t = p['CFBundleURLTypes']\n"
      "print(p['CFBundleIdentifier'], p['CFBundleExecutable'], p['CFBundleShortVersionString'])\n"
      "print(len(t), t[0]['CFBundleURLName'], ' '.join(t[0]['CFBundleURLSchemes']))\n";
  EXPECT_EQ(run("python3 -c \"" + script + "\" '" + plist.string() + "' 2>&1"),
            "com.vantorix.agent vantorix-agent 2.1\n1 com.vantorix.agent vantorix\n");
}

}  // namespace
}  // namespace vantorix
