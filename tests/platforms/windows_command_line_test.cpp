// Windows command lines split as the C runtime splits them, and read through the Win32 layer.
#include <gtest/gtest.h>

#include "platforms/windows/command_line.h"
#include "support/fake_win32_api.h"

namespace vantorix {
namespace {

using Args = std::vector<std::string>;

TEST(WindowsCommandLine, SplitAsTheCRuntimeDoes) {
  struct Case {
    const char* line;
    Args args;
  };
  const std::vector<Case> cases = {
      {R"("C:\Program Files\Google\Chrome\Application\chrome.exe" --remote-debugging-port=9222)",
       {R"(C:\Program Files\Google\Chrome\Application\chrome.exe)",
        "--remote-debugging-port=9222"}},
      {R"(chrome.exe   --a	--b)", {"chrome.exe", "--a", "--b"}},
      {R"(x.exe "--user-data-dir=C:\a b\" --headless)",
       {"x.exe", R"(--user-data-dir=C:\a b" --headless)"}},
      {R"(x.exe "--user-data-dir=C:\a b\\" --headless)",
       {"x.exe", R"(--user-data-dir=C:\a b\)", "--headless"}},
      {R"(x.exe a\\\"b c\d)", {"x.exe", R"(a\"b)", R"(c\d)"}},
      {R"(x.exe "a ""quoted"" word")", {"x.exe", R"(a "quoted" word)"}},
      {R"(C:\dir\x.exe)", {R"(C:\dir\x.exe)"}},
      {R"("C:\no end)", {R"(C:\no end)"}},
      {"", {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_command_line(c.line), c.args) << c.line;
}

TEST(WindowsCommandLine, ReadThroughTheWin32Layer) {
  testing_support::FakeWin32Api api;
  api.processes = {{10, "chrome.exe"}, {11, "lsass.exe"}};
  api.command_lines[10] = R"("C:\Chrome\chrome.exe" --enable-automation)";
  auto command = windows_process_command(api, 10);
  ASSERT_TRUE(command);
  EXPECT_EQ(command->path, R"(C:\Chrome\chrome.exe)");
  EXPECT_EQ(command->args, (Args{R"(C:\Chrome\chrome.exe)", "--enable-automation"}));
  EXPECT_FALSE(windows_process_command(api, 11)) << "access denied";
  EXPECT_FALSE(windows_process_command(api, 12)) << "gone";
  // A copy under another name, started with a command line that names Chrome: the path is the
  // image the system loaded.
  api.processes.push_back({13, "notes.exe"});
  api.command_lines[13] = R"(chrome.exe --user-data-dir=D:\p)";
  api.image_paths[13] = R"(D:\tools\notes.exe)";
  EXPECT_EQ(windows_process_command(api, 13)->path, R"(D:\tools\notes.exe)");
}

}  // namespace
}  // namespace vantorix
