// Which running processes are a browser's main process, and under which name: by the listed
// name, by the executable's real path (a symlink or copy under another name) and by the Chromium
// family's own switches.
#include "rules/browser_process_rule.h"

#include <gtest/gtest.h>

namespace vantorix {
namespace {

using Args = std::vector<std::string>;

// "pid:browser:by" per recognised main process.
std::vector<std::string> recognised(const std::vector<SeenProcess>& processes,
                                    TableSystem system = TableSystem::kLinux) {
  std::vector<std::string> out;
  for (const RecognisedBrowser& b : recognise_browsers(processes, browser_processes_for(system),
                                                       system == TableSystem::kWindows)) {
    out.push_back(std::to_string(b.pid) + ":" + b.browser + (b.firefox ? "*" : "") + ":" + b.by);
  }
  return out;
}

TEST(BrowserProcessRule, RecognisesRenamedBrowsersAndSkipsHelpers) {
  const std::string lib = "/usr/lib/chromium/chromium";
  struct Case {
    const char* what;
    std::vector<SeenProcess> processes;
    TableSystem system;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"by name, helpers left out",
       {{1, "chromium", lib, {lib, "--user-data-dir=/home/s/p"}},
        {2, "chromium", lib, {lib, "--type=zygote", "--user-data-dir=/home/s/p"}},
        {3, "firefox-esr", "/usr/lib/firefox-esr/firefox-esr", {"firefox-esr"}},
        {4, "firefox-esr", "/usr/lib/firefox-esr/firefox-esr", {"firefox-esr", "-contentproc"}}},
       TableSystem::kLinux,
       {"1:Chromium:name", "3:Firefox*:name"}},
      {"a symlink named notes: the real path names it",
       {{5, "notes", lib, {"/home/s/bin/notes"}},
        {6, "notes", lib, {"/home/s/bin/notes", "--type=renderer"}},
        {7, "web", "/usr/lib/firefox-esr/firefox-esr", {"web", "-profile", "/media/usb/ff"}}},
       TableSystem::kLinux,
       {"5:Chromium:path", "7:Firefox*:path"}},
      {"a copy with its own profile folder: its helpers share the executable",
       {{8, "notes", "/tmp/x/notes", {"/tmp/x/notes", "--user-data-dir=/tmp/p"}},
        {9, "notes", "/tmp/x/notes", {"/tmp/x/notes", "--type=zygote"}}},
       TableSystem::kLinux,
       {"8:Chromium:switches"}},
      {"... or name its folder",
       {{10, "notes", "/tmp/x/notes", {"/tmp/x/notes", "--user-data-dir=/tmp/p"}},
        {11,
         "helper",
         "/tmp/y/helper",
         {"/tmp/y/helper", "--type=gpu-process", "--user-data-dir=/tmp/p"}}},
       TableSystem::kLinux,
       {"10:Chromium:switches"}},
      {"a program that only takes such a switch has no helpers",
       {{12, "tool", "/usr/bin/tool", {"tool", "--user-data-dir=/tmp/p"}}},
       TableSystem::kLinux,
       {}},
      {"an Electron program's main process passes no --user-data-dir",
       {{13, "slack", "/usr/lib/slack/slack", {"/usr/lib/slack/slack"}},
        {14,
         "slack",
         "/usr/lib/slack/slack",
         {"/usr/lib/slack/slack", "--type=renderer", "--user-data-dir=/home/s/.config/Slack"}}},
       TableSystem::kLinux,
       {}},
      {"Windows: the image path, not the listed name or the command line",
       {{15,
         "notes.exe",
         R"(C:\Program Files\Google\Chrome\Application\chrome.exe)",
         {"notes.exe"}},
        {16, "chrome.exe", R"(D:\tools\notes.exe)", {"chrome.exe", "--type=renderer"}}},
       TableSystem::kWindows,
       {"15:Chrome:path"}},
      {"macOS: the bundle's executable; its helpers are not main processes",
       {{17,
         "Google Chrome",
         "/Applications/Google Chrome.app/Contents/MacOS/Google Chrome",
         {"Google Chrome"}},
        {18,
         "Google Chrome Helper (Renderer)",
         "/Applications/Google Chrome.app/x/Helper",
         {"Google Chrome Helper (Renderer)", "--type=renderer"}},
        {19, "Notes", "/Applications/Brave Browser.app/Contents/MacOS/Brave Browser", {"Notes"}}},
       TableSystem::kMacos,
       {"17:Chrome:name", "19:Brave:path"}},
  };
  for (const Case& c : cases) EXPECT_EQ(recognised(c.processes, c.system), c.want) << c.what;
}

TEST(BrowserProcessRule, SwitchValues) {
  const Args firefox = {"firefox", "-profile", "/a", "--profile=/b", "--", "-profile", "/c"};
  EXPECT_EQ(switch_value(firefox, "profile", true, false), "/b") << "the last before --";
  EXPECT_EQ(switch_value({"firefox", "--profile", "/d"}, "profile", true, false), "/d");
  EXPECT_EQ(switch_value({"firefox", "-profile"}, "profile", true, false), "");
  EXPECT_EQ(switch_value({"chrome", "--user-data-dir", "/x"}, "user-data-dir", false, false), "")
      << "Chromium reads only the '=' form";
  EXPECT_EQ(switch_value({"chrome.exe", R"(/user-data-dir=C:\p)"}, "user-data-dir", false, true),
            R"(C:\p)");
  EXPECT_EQ(load_extension_dirs({"chrome", "--load-extension=/a,,/b", "-load-extension=/c"}, false),
            (Args{"/a", "/b", "/c"}));
}

}  // namespace
}  // namespace vantorix
