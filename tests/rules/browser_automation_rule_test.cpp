// Which browser command lines mean remote control, and which processes are a browser's helpers.
#include "rules/browser_automation_rule.h"

#include <gtest/gtest.h>

namespace vantorix {
namespace {

using Args = std::vector<std::string>;

TEST(BrowserAutomationRule, SwitchesThatOpenABrowserToAnotherProgram) {
  struct Case {
    const char* name;
    Args args;
    bool firefox;
    bool windows;
    Args evidence;
  };
  const std::vector<Case> cases = {
      {"plain start", {"chromium", "https://exam.example"}, false, false, {}},
      {"debugging port",
       {"chrome", "--remote-debugging-port=9222"},
       false,
       false,
       {"--remote-debugging-port=9222"}},
      {"port zero and pipe",
       {"chrome", "--remote-debugging-port=0", "--remote-debugging-pipe"},
       false,
       false,
       {"--remote-debugging-port=0", "--remote-debugging-pipe"}},
      {"automation and headless",
       {"chrome", "--enable-automation", "--headless=new", "--user-data-dir=/tmp/p"},
       false,
       false,
       {"--enable-automation", "--headless=new"}},
      {"unpacked extensions loaded for the occasion",
       {"chromium", "--load-extension=/tmp/helper,/tmp/other", "https://exam.example"},
       false,
       false,
       {"--load-extension=/tmp/helper,/tmp/other"}},
      {"an empty --load-extension loads nothing",
       {"chromium", "--load-extension=", "--load-extension=/tmp/helper"},
       false,
       false,
       {"--load-extension=/tmp/helper"}},
      {"one dash, as Chromium also reads",
       {"chrome", "-remote-debugging-port=1"},
       false,
       false,
       {"-remote-debugging-port=1"}},
      {"case of the switch",
       {"chrome", "--Enable-Automation"},
       false,
       false,
       {"--Enable-Automation"}},
      {"slash on Windows",
       {"chrome.exe", "/remote-debugging-port=9"},
       false,
       true,
       {"/remote-debugging-port=9"}},
      {"slash elsewhere is a path", {"chrome", "/remote-debugging-port=9"}, false, false, {}},
      {"after the end of switches",
       {"chrome", "--", "--remote-debugging-port=9"},
       false,
       false,
       {}},
      {"a similar switch",
       {"chrome", "--remote-debugging-address=1.2.3.4", "--headlessly"},
       false,
       false,
       {}},
      {"switch text in a value", {"chrome", "--app=--enable-automation"}, false, false, {}},
      {"the program's own name", {"--headless"}, false, false, {}},
      {"renderer child", {"chrome", "--type=renderer", "--enable-automation"}, false, false, {}},
      {"Firefox marionette",
       {"firefox-esr", "-marionette", "--remote-debugging-port"},
       true,
       false,
       {"-marionette", "--remote-debugging-port"}},
      {"Firefox two dashes", {"firefox", "--marionette"}, true, false, {"--marionette"}},
      {"Firefox headless alone is not control", {"firefox", "--headless"}, true, false, {}},
      {"Firefox content child", {"firefox", "-contentproc", "-marionette"}, true, false, {}},
      {"Chromium switch on Firefox", {"firefox", "--enable-automation"}, true, false, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(automation_evidence(c.args, c.firefox, c.windows), c.evidence) << c.name;
  }
}

TEST(BrowserAutomationRule, EvidenceIsCut) {
  const std::string long_value = "--remote-debugging-pipe=" + std::string(500, 'x');
  auto evidence = automation_evidence({"chrome", long_value}, false, false);
  ASSERT_EQ(evidence.size(), 1u);
  EXPECT_EQ(evidence[0], long_value.substr(0, 80));
}

TEST(BrowserAutomationRule, HelperProcesses) {
  EXPECT_TRUE(is_browser_child_process({"chrome", "--type=gpu-process"}, false, false));
  EXPECT_TRUE(is_browser_child_process({"chrome.exe", "/type=renderer"}, false, true));
  EXPECT_FALSE(is_browser_child_process({"chrome", "--user-data-dir=x"}, false, false));
  EXPECT_FALSE(is_browser_child_process({"chrome", "--", "--type=renderer"}, false, false));
  EXPECT_TRUE(is_browser_child_process({"firefox", "-contentproc", "-isForBrowser"}, true, false));
  EXPECT_FALSE(is_browser_child_process({"firefox", "--type=renderer"}, true, false));
}

}  // namespace
}  // namespace vantorix
