// The browsers' managed preferences on macOS, laid out in a folder of the test's own: the user's
// and the device's property lists together, Firefox's switch and flattened keys, and files that
// cannot be read.
#include "platforms/managed_preferences.h"

#include <gtest/gtest.h>

#include "browser_fixture.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace vantorix {
namespace {
namespace fs = std::filesystem;
using namespace testing_support;
using K = PolicyValue::Kind;

const fs::path kPlistFixtures = testing_support::source_dir() / "tests/rules/fixtures/plist";

std::string plist(const std::string& members) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + members +
         "</dict></plist>\n";
}

struct Layout {
  TempDir dir;
  fs::path root = dir.path() / "Managed Preferences";
  void user(const std::string& domain, const std::string& text) {
    write_text(root / "student" / (domain + ".plist"), text);
  }
  void device(const std::string& domain, const std::string& text) {
    write_text(root / (domain + ".plist"), text);
  }
  ManagedPreferences policies(const std::string& name = "student") { return {root, name}; }
};

TEST(ManagedPreferences, FirefoxNestedPoliciesFromABinaryList) {
  Layout l;
  fs::create_directories(l.root);
  fs::copy_file(kPlistFixtures / "policies.binary.plist", l.root / "org.mozilla.firefox.plist");
  ManagedPreferences p = l.policies();
  PolicyValue chatbot = p.lookup("Firefox", "GenerativeAI/Chatbot");
  EXPECT_EQ(chatbot.kind, K::kBool);
  EXPECT_EQ(chatbot.text, "false");
  PolicyValue control = p.lookup("Firefox", "AIControls/SidebarChatbot/Value");
  EXPECT_EQ(control.kind, K::kString);
  EXPECT_EQ(control.text, "blocked");
  EXPECT_EQ(p.lookup("Firefox", "AIControls/Default/Value").kind, K::kMissing);
  EXPECT_EQ(p.lookup("Firefox", "Ratio").kind, K::kUnknown) << "a real number is no policy value";
  EXPECT_EQ(p.lookup("Chrome", "GeminiSettings").kind, K::kMissing);
  EXPECT_EQ(p.lookup("Opera", "Anything").kind, K::kMissing);
}

TEST(ManagedPreferences, UserAndDeviceFilesTogether) {
  Layout l;
  l.user("com.google.Chrome", plist("<key>GeminiSettings</key><integer>1</integer>"
                                    "<key>GenAiDefaultSettings</key><integer>0</integer>"));
  l.device("com.google.Chrome", plist("<key>GeminiSettings</key><integer>1</integer>"
                                      "<key>GenAiDefaultSettings</key><integer>2</integer>"));
  l.device("com.microsoft.Edge", plist("<key>HubsSidebarEnabled</key><false/>"));
  l.user("com.brave.Browser", plist("<key>BraveAIChatEnabled</key><false/>"));
  ManagedPreferences p = l.policies();
  PolicyValue gemini = p.lookup("Chrome", "GeminiSettings");
  EXPECT_EQ(gemini.kind, K::kInt);
  EXPECT_EQ(gemini.text, "1") << "both files alike";
  PolicyValue defaults = p.lookup("Chrome", "GenAiDefaultSettings");
  EXPECT_EQ(defaults.kind, K::kUnknown) << "set differently: Apple documents no winner";
  EXPECT_NE(defaults.text.find("not documented"), std::string::npos) << defaults.text;
  EXPECT_EQ(p.lookup("Edge", "HubsSidebarEnabled").text, "false") << "the device's file only";
  EXPECT_EQ(p.lookup("Brave", "BraveAIChatEnabled").text, "false") << "the user's file only";

  // Another account's folder, or a name that is not a plain folder name, is never read.
  EXPECT_EQ(l.policies("teacher").lookup("Brave", "BraveAIChatEnabled").kind, K::kMissing);
  write_text(l.dir.path() / "com.brave.Browser.plist",
             plist("<key>BraveAIChatEnabled</key><false/>"));
  write_text(l.root / "a" / "b" / "com.brave.Browser.plist",
             plist("<key>BraveAIChatEnabled</key><false/>"));
  EXPECT_EQ(l.policies("..").lookup("Brave", "BraveAIChatEnabled").kind, K::kMissing);
  EXPECT_EQ(l.policies("a/b").lookup("Brave", "BraveAIChatEnabled").kind, K::kMissing);
  EXPECT_EQ(l.policies("").lookup("Edge", "HubsSidebarEnabled").text, "false");
}

TEST(ManagedPreferences, FirefoxNeedsItsSwitchAndTakesFlattenedKeys) {
  Layout l;
  l.user("org.mozilla.firefox", plist("<key>GenerativeAI__Chatbot</key><false/>"));
  ManagedPreferences p = l.policies();
  PolicyValue off = p.lookup("Firefox", "GenerativeAI/Chatbot");
  EXPECT_EQ(off.kind, K::kUnknown) << "not read by Firefox without EnterprisePoliciesEnabled";
  EXPECT_NE(off.text.find("EnterprisePoliciesEnabled"), std::string::npos) << off.text;

  l.device("org.mozilla.firefox", plist("<key>EnterprisePoliciesEnabled</key><true/>"));
  off = p.lookup("Firefox", "GenerativeAI/Chatbot");
  EXPECT_EQ(off.kind, K::kBool);
  EXPECT_EQ(off.text, "false") << "flattened with \"__\"";
  EXPECT_EQ(p.lookup("Firefox", "GenerativeAI/Enabled").kind, K::kMissing);

  l.user("org.mozilla.firefox",
         plist("<key>AIControls__SidebarChatbot</key><dict><key>Value</key><string>blocked"
               "</string></dict><key>GenerativeAI</key><dict><key>Chatbot</key><true/></dict>"
               "<key>GenerativeAI__Chatbot</key><false/>"));
  EXPECT_EQ(p.lookup("Firefox", "AIControls/SidebarChatbot/Value").text, "blocked")
      << "flattened in part";
  EXPECT_EQ(p.lookup("Firefox", "GenerativeAI/Chatbot").kind, K::kUnknown)
      << "nested and flattened disagree: Firefox keeps whichever it meets last";

  l.device("org.mozilla.firefox", plist("<key>EnterprisePoliciesEnabled</key><false/>"));
  EXPECT_EQ(p.lookup("Firefox", "AIControls/SidebarChatbot/Value").kind, K::kUnknown);
  // Chromium takes no flattened keys.
  l.device("com.google.Chrome", plist("<key>Gemini__Settings</key><integer>1</integer>"));
  EXPECT_EQ(p.lookup("Chrome", "Gemini/Settings").kind, K::kMissing);
}

TEST(ManagedPreferences, AFileThatCannotBeReadMakesItsPoliciesUnknown) {
  struct Case {
    const char* name;
    std::string user_file;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"not a property list", "{\"GeminiSettings\": 1}",
       "unreadable: managed preferences: not a property list"},
      {"cut short", plist("<key>GeminiSettings</key><integer>1").substr(0, 70),
       "unreadable: managed preferences: truncated"},
      {"not a dictionary", "<plist><array/></plist>",
       "unreadable: managed preferences: not a dictionary"},
      {"too large", plist("<key>A</key><string>" + std::string(1024 * 1024, 'a') + "</string>"),
       "unreadable: managed preferences: larger than 1 MiB"},
      {"a binary list cut short", "bplist00" + std::string(40, '\0'),
       "unreadable: managed preferences: bad trailer"},
  };
  for (const Case& c : cases) {
    Layout l;
    l.user("com.google.Chrome", c.user_file);
    l.device("com.google.Chrome", plist("<key>GeminiSettings</key><integer>1</integer>"));
    PolicyValue v = l.policies().lookup("Chrome", "GeminiSettings");
    EXPECT_EQ(v.kind, K::kUnknown) << c.name << ": the user's file may set it otherwise";
    EXPECT_EQ(v.text, c.reason) << c.name;
  }
  Layout folder;
  fs::create_directories(folder.root / "com.google.Chrome.plist");
  EXPECT_EQ(folder.policies().lookup("Chrome", "GeminiSettings").text,
            "unreadable: managed preferences: not a regular file");
}

}  // namespace
}  // namespace vantorix
