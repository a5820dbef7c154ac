// The macOS KERN_PROCARGS2 buffer, parsed on any system: count, executable path, padding,
// arguments, then the environment (never taken for arguments).
#include <gtest/gtest.h>

#include <cstring>

#include "platforms/macos/process_args.h"

namespace vantorix {
namespace {

std::string buffer(int argc, std::string_view rest) {
  std::string b(sizeof argc, '\0');
  std::memcpy(b.data(), &argc, sizeof argc);
  b.append(rest);
  return b;
}

using namespace std::string_view_literals;

TEST(ProcArgs2, CountPathPaddingArgumentsEnvironment) {
  const std::string b = buffer(
      3,
      "/Applications/Google Chrome.app/Contents/MacOS/Google Chrome\0\0\0\0"
      "/Applications/Google Chrome.app/Contents/MacOS/Google Chrome\0"
      "--remote-debugging-port=9222\0--user-data-dir=/tmp/x y\0HOME=/Users/s\0PATH=/bin\0"sv);
  auto c = parse_procargs2(b);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->path, "/Applications/Google Chrome.app/Contents/MacOS/Google Chrome");
  EXPECT_EQ(c->args, (std::vector<std::string>{
                         "/Applications/Google Chrome.app/Contents/MacOS/Google Chrome",
                         "--remote-debugging-port=9222", "--user-data-dir=/tmp/x y"}));
}

TEST(ProcArgs2, ShortAndHostileBuffers) {
  EXPECT_FALSE(parse_procargs2(""));
  EXPECT_FALSE(parse_procargs2("\1\0"sv));
  EXPECT_FALSE(parse_procargs2(buffer(1, "/bin/path-without-end")));
  EXPECT_FALSE(parse_procargs2(buffer(-1, "/bin/x\0x\0"sv)));
  auto cut = parse_procargs2(buffer(3, "/bin/x\0/bin/x\0--a\0--cut-her"sv));
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->args, (std::vector<std::string>{"/bin/x", "--a"}));
  auto huge_count = parse_procargs2(buffer(1 << 30, "/bin/x\0x\0"sv));
  ASSERT_TRUE(huge_count);
  EXPECT_EQ(huge_count->args, std::vector<std::string>{"x"});
  auto no_args = parse_procargs2(buffer(0, "/bin/x\0\0\0"sv));
  ASSERT_TRUE(no_args);
  EXPECT_TRUE(no_args->args.empty());
}

}  // namespace
}  // namespace vantorix
