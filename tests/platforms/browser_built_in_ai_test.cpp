// The browsers' built-in assistants from captured preference files, with the managed policies
// over them: what each state is read from, and that nothing else of a profile is reported.
#include "platforms/browser_built_in_ai.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "browser_fixture.h"
#include "core/json.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace vantorix {
namespace {
namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using namespace testing_support;

const fs::path kFixtures = testing_support::source_dir() / "tests/platforms/fixtures/built_in_ai";

// Policies by "browser|path"; counts the reads of each browser's policy store.
struct MapPolicies : BuiltInAiPolicies {
  std::map<std::string, PolicyValue> values;
  std::map<std::string, int> reads;
  std::vector<PolicyValue> lookup_all(std::string_view browser,
                                      const std::vector<std::string_view>& paths) override {
    ++reads[std::string(browser)];
    std::vector<PolicyValue> out;
    for (std::string_view path : paths) {
      auto it = values.find(std::string(browser) + "|" + std::string(path));
      out.push_back(it == values.end() ? PolicyValue{} : it->second);
    }
    return out;
  }
};

BrowserProfile at(const std::string& browser, const fs::path& dir) {
  BrowserProfile p;
  p.browser = browser;
  p.profile = "Default";
  p.dir = dir;
  return p;
}

std::string status_of(const BrowserProfile& p) {
  for (const BrowserSource& s : p.sources) {
    if (s.what == "built_in_ai") return s.status;
  }
  return "none";
}

std::vector<BuiltInAiFinding> read(std::vector<BrowserProfile>& profiles,
                                   BuiltInAiPolicies& policies) {
  return read_built_in_ai(profiles, policies);
}

BuiltInAiFinding read_one(const std::string& browser, const fs::path& dir,
                          BuiltInAiPolicies& policies) {
  std::vector<BrowserProfile> profiles{at(browser, dir)};
  std::vector<BuiltInAiFinding> found = read(profiles, policies);
  EXPECT_EQ(found.size(), 1u) << browser;
  return found.empty() ? BuiltInAiFinding{} : found.front();
}

TEST(BuiltInAi, ChromiumFixturesEachBrowsersKeys) {
  MapPolicies none;
  std::vector<BrowserProfile> profiles{
      at("Chrome", kFixtures / "chrome/Default"), at("Brave", kFixtures / "brave/Default"),
      at("Edge", kFixtures / "edge/Default"),     at("Opera", kFixtures / "opera/Default"),
      at("Vivaldi", kFixtures / "opera/Default"),  // no built-in assistant in the table
  };
  std::vector<BuiltInAiFinding> found = read(profiles, none);
  ASSERT_EQ(found.size(), 4u);

  const BuiltInAiFinding& chrome = found[0];
  EXPECT_EQ(chrome.assistant, "Gemini in Chrome");
  EXPECT_EQ(chrome.state, "enabled") << "first run completed";
  EXPECT_EQ(chrome.last_used, "2025-08-18T14:13:20Z") << "the later of invoked and dismissed";
  EXPECT_EQ(chrome.provider, std::nullopt);
  EXPECT_THAT(
      chrome.evidence,
      ElementsAre("Preferences browser.gemini_settings=0", "Preferences glic.completed_fre=1",
                  "Preferences glic.last_invoked_time=\"13400000000000000\"",
                  "Preferences glic.window.last_dimissed_time=\"13399999990000000\"",
                  "Preferences glic.user_enabled_actuation_on_web=true",
                  "Local State glic.launcher_enabled=true",
                  "Local State glic.launcher_hotkey=\"Ctrl+G\""));

  const BuiltInAiFinding& brave = found[1];
  EXPECT_EQ(brave.assistant, "Brave Leo");
  EXPECT_EQ(brave.state, "enabled") << "the disclaimer was accepted";
  EXPECT_EQ(brave.last_used, std::nullopt);
  EXPECT_THAT(
      brave.evidence,
      ElementsAre("Preferences brave.ai_chat.last_accepted_disclaimer=\"13390000000000000\"",
                  HasSubstr("not documented: ")));

  // Keys nobody documents are not read: the state is the default, and the evidence says why.
  EXPECT_EQ(found[2].assistant, "Copilot in Edge");
  EXPECT_EQ(found[2].state, "available");
  EXPECT_THAT(found[2].evidence, ElementsAre(HasSubstr("not publicly documented")));
  EXPECT_EQ(found[3].assistant, "Opera Aria");
  EXPECT_EQ(found[3].state, "available");
  EXPECT_THAT(found[3].evidence, ElementsAre(HasSubstr("not publicly documented")));

  EXPECT_EQ(status_of(profiles[0]), "read");
  EXPECT_EQ(status_of(profiles[1]), "read");
  EXPECT_EQ(status_of(profiles[4]), "none");
  for (const BuiltInAiFinding& f : found) {
    for (const std::string& e : f.evidence) {
      for (const char* secret : {"student@example.com", "bank.example", "Person 1", "rewards"}) {
        EXPECT_EQ(e.find(secret), std::string::npos) << secret << " in " << e;
      }
    }
  }
}

TEST(BuiltInAi, ChromeWithoutGeminiKeysIsNotListed) {
  TempDir dir;
  write_text(dir.path() / "Default" / "Preferences", R"({"glicx": 1, "browser": {}})");
  MapPolicies none;
  std::vector<BrowserProfile> profiles{at("Chrome", dir.path() / "Default")};
  EXPECT_TRUE(read(profiles, none).empty());
  EXPECT_EQ(status_of(profiles[0]), "read");
}

TEST(BuiltInAi, FirefoxUserJsOverPrefsJsAndTheProviderAsAHost) {
  MapPolicies none;
  BuiltInAiFinding f = read_one("Firefox", kFixtures / "firefox", none);
  EXPECT_EQ(f.assistant, "Firefox AI chatbot");
  EXPECT_EQ(f.state, "enabled");
  EXPECT_EQ(f.provider, "claude.ai");
  EXPECT_EQ(f.last_used, std::nullopt);
  EXPECT_THAT(f.evidence,
              ElementsAre("prefs.js browser.ml.chat.enabled=true",
                          "prefs.js browser.ml.chat.provider=claude.ai (host)",
                          "prefs.js browser.ml.chat.sidebar=true", HasSubstr("not documented: ")));
  for (const std::string& e : f.evidence) {
    EXPECT_EQ(e.find("chatgpt"), std::string::npos) << "user.js wins: " << e;
    EXPECT_EQ(e.find("/new"), std::string::npos) << "the host alone: " << e;
  }
}

TEST(BuiltInAi, FirefoxStatesFromPrefs) {
  struct Case {
    const char* prefs;
    const char* state;
  };
  const std::vector<Case> cases = {
      {"", "available"},
      {R"(user_pref("browser.ml.chat.provider", "");)", "available"},
      {R"(user_pref("browser.ml.chat.provider", "https://gemini.google.com");)", "enabled"},
      {"user_pref(\"browser.ml.chat.provider\", \"https://chatgpt.com\");\n"
       "user_pref(\"browser.ml.chat.enabled\", false);",
       "disabled"},
      {R"(user_pref("browser.ai.control.sidebarChatbot", "blocked");)", "disabled"},
      {R"(user_pref("browser.ml.chat.enabled", "false");)", "available"},  // wrong type
  };
  MapPolicies none;
  for (const Case& c : cases) {
    TempDir dir;
    write_text(dir.path() / "prefs.js", c.prefs);
    EXPECT_EQ(read_one("Firefox", dir.path(), none).state, c.state) << c.prefs;
  }
}

// The windows' sidebars as Firefox ESR 153 writes them in its running session.
std::string session_with(const std::string& command, bool open) {
  return R"({"version":["sessionrestore",1],"windows":[)"
         R"({"tabs":[{"entries":[{"url":"https://bank.example/","title":"Bank"}]}],)"
         R"("sidebar":{"command":"","panelOpen":false,"launcherVisible":false}},)"
         R"({"tabs":[],"sidebar":{"command":")" +
         command + R"(","panelOpen":)" + (open ? "true" : "false") +
         R"(}}],)"
         R"("_closedWindows":[{"sidebar":{"command":"viewGenaiChatSidebar","panelOpen":true}}]})";
}

// Read as the browsers check reads it: the profile first (its open windows only while Firefox
// runs), then its assistant.
TEST(BuiltInAi, FirefoxChatbotOpenNowInTheRunningSession) {
  using K = PolicyValue::Kind;
  const std::string chatbot_open = session_with("viewGenaiChatSidebar", true);
  struct Case {
    const char* what;
    std::string file;  // below the profile
    std::string session;
    bool running;
    bool policy_off;
    const char* state;
  };
  const std::string recovery = "sessionstore-backups/recovery.jsonlz4";
  const std::vector<Case> cases = {
      {"shown now", recovery, chatbot_open, true, false, "in_use"},
      {"shown despite the policy", recovery, chatbot_open, true, true, "in_use"},
      {"its panel closed", recovery, session_with("viewGenaiChatSidebar", false), true, false,
       "enabled"},
      {"another panel shown", recovery, session_with("viewBookmarksSidebar", true), true, false,
       "enabled"},
      {"only a closed window had it", recovery, R"({"windows":[]})", true, false, "enabled"},
      {"Firefox quit with it shown", recovery, chatbot_open, false, false, "enabled"},
      {"the last session's file had it", "sessionstore.jsonlz4", chatbot_open, true, false,
       "enabled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    const fs::path root = tmp.path() / "firefox";
    write_text(root / "profiles.ini", "[Profile0]\nName=p\nIsRelative=1\nPath=p\n");
    write_text(root / "p" / "prefs.js",
               R"(user_pref("browser.ml.chat.provider", "https://chatgpt.com/");)");
    write_text(root / "p" / c.file, moz_lz4(c.session));
    std::vector<RunningBrowser> running;
    if (c.running) running = all_running();
    std::vector<BrowserProfile> profiles =
        read_browser_profiles({BrowserRoot{"Firefox", true, root, ""}}, running);
    ASSERT_EQ(profiles.size(), 1u);
    MapPolicies policies;
    if (c.policy_off) policies.values["Firefox|GenerativeAI/Chatbot"] = {K::kBool, "false"};
    std::vector<BuiltInAiFinding> found = read(profiles, policies);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].state, c.state);
    EXPECT_EQ(status_of(profiles[0]), "read");
    for (const std::string& e : found[0].evidence) {
      EXPECT_EQ(e.find("Bookmarks"), std::string::npos) << "other panels are not named: " << e;
      EXPECT_EQ(e.find("bank"), std::string::npos) << e;
    }
  }
}

TEST(BuiltInAi, ValuesAreValidTextAndCut) {
  TempDir dir;
  write_text(dir.path() / "prefs.js",
             "user_pref(\"browser.ml.chat.provider\", \"https://\xff\xfe.example/\");\n"
             "user_pref(\"browser.ai.control.sidebarChatbot\", \"" +
                 std::string(500, 'x') + "\xc3\");\n");
  MapPolicies none;
  BuiltInAiFinding f = read_one("Firefox", dir.path(), none);
  const Json evidence = Json(f.evidence);
  EXPECT_NO_THROW(evidence.dump()) << "the reply must stay JSON";
  EXPECT_THAT(f.evidence, testing::Contains("prefs.js browser.ai.control.sidebarChatbot=\"" +
                                            std::string(80, 'x') + "...\""));
}

TEST(BuiltInAi, PoliciesOverrideThePreferences) {
  using K = PolicyValue::Kind;
  struct Case {
    const char* browser;
    fs::path dir;
    std::map<std::string, PolicyValue> policies;
    const char* state;
    const char* said;  // in the evidence
  };
  const std::vector<Case> cases = {
      {"Chrome",
       kFixtures / "chrome/Default",
       {{"Chrome|GeminiSettings", {K::kInt, "1"}}},
       "disabled",
       "turned off by policy GeminiSettings"},
      {"Chrome",
       kFixtures / "chrome/Default",
       {{"Chrome|GenAiDefaultSettings", {K::kInt, "2"}}},
       "disabled",
       "turned off by policy GenAiDefaultSettings"},
      // A policy of its own wins over the default for all generative AI features.
      {"Chrome",
       kFixtures / "chrome/Default",
       {{"Chrome|GeminiSettings", {K::kInt, "0"}}, {"Chrome|GenAiDefaultSettings", {K::kInt, "2"}}},
       "enabled",
       "policy GeminiSettings=0"},
      // A value of the wrong type (text where a number belongs, as a REG_SZ would be) decides
      // nothing and is said.
      {"Chrome",
       kFixtures / "chrome/Default",
       {{"Chrome|GeminiSettings", {K::kString, "1"}}},
       "enabled",
       "policy GeminiSettings unknown: a value of the wrong type"},
      {"Chrome",
       kFixtures / "chrome/Default",
       {{"Chrome|GeminiSettings", {K::kUnknown, "unreadable: policy file: not JSON"}}},
       "enabled",
       "policy GeminiSettings unknown: unreadable: policy file: not JSON"},
      {"Firefox",
       kFixtures / "firefox",
       {{"Firefox|GenerativeAI/Chatbot", {K::kBool, "false"}}},
       "disabled",
       "turned off by policy GenerativeAI/Chatbot"},
      {"Firefox",
       kFixtures / "firefox",
       {{"Firefox|AIControls/SidebarChatbot/Value", {K::kString, "blocked"}}},
       "disabled",
       "turned off by policy AIControls/SidebarChatbot/Value"},
      {"Firefox",
       kFixtures / "firefox",
       {{"Firefox|GenerativeAI/Enabled", {K::kInt, "0"}}},
       "disabled",
       "turned off by policy GenerativeAI/Enabled"},
      {"Firefox",
       kFixtures / "firefox",
       {{"Firefox|GenerativeAI/Chatbot", {K::kBool, "true"}},
        {"Firefox|GenerativeAI/Enabled", {K::kBool, "false"}}},
       "enabled",
       "policy GenerativeAI/Chatbot=true"},
      {"Brave",
       kFixtures / "brave/Default",
       {{"Brave|BraveAIChatEnabled", {K::kInt, "0"}}},
       "disabled",
       "turned off by policy BraveAIChatEnabled"},
      {"Edge",
       kFixtures / "edge/Default",
       {{"Edge|HubsSidebarEnabled", {K::kBool, "false"}}},
       "disabled",
       "turned off by policy HubsSidebarEnabled"},
      {"Edge",
       kFixtures / "edge/Default",
       {{"Edge|CopilotPageContext", {K::kBool, "false"}}},
       "available",
       "policy CopilotPageContext=false"},
  };
  for (const Case& c : cases) {
    MapPolicies policies;
    policies.values = c.policies;
    BuiltInAiFinding f = read_one(c.browser, c.dir, policies);
    EXPECT_EQ(f.state, c.state) << c.browser << " " << c.said;
    EXPECT_THAT(f.evidence, testing::Contains(HasSubstr(c.said))) << c.browser;
  }
}

TEST(BuiltInAi, PoliciesAreReadOncePerBrowserPerCheck) {
  MapPolicies policies;
  policies.values = {{"Chrome|GeminiSettings", {PolicyValue::Kind::kInt, "1"}}};
  std::vector<BrowserProfile> profiles{at("Chrome", kFixtures / "chrome/Default"),
                                       at("Chrome", kFixtures / "chrome/Default"),
                                       at("Edge", kFixtures / "edge/Default")};
  profiles[1].profile = "Profile 1";
  std::vector<BuiltInAiFinding> found = read(profiles, policies);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].state, "disabled");
  EXPECT_EQ(found[1].state, "disabled") << "the second profile gets the same policies";
  EXPECT_EQ(policies.reads, (std::map<std::string, int>{{"Chrome", 1}, {"Edge", 1}}));
}

TEST(BuiltInAi, ChromeProfileMirrorOfThePolicy) {
  TempDir dir;
  write_text(dir.path() / "Default" / "Preferences",
             R"({"browser": {"gemini_settings": 1}, "glic": {"completed_fre": 1}})");
  MapPolicies none;
  BuiltInAiFinding f = read_one("Chrome", dir.path() / "Default", none);
  EXPECT_EQ(f.state, "disabled");
  EXPECT_THAT(f.evidence, testing::Contains(HasSubstr("turned off by policy, as the profile's "
                                                      "browser.gemini_settings says")));
}

TEST(BuiltInAi, BadFilesAreUnreadableSourcesAndDecideNothing) {
  TempDir dir;
  write_text(dir.path() / "Default" / "Preferences", R"({"glic": {"completed_fre": 1)");
  write_text(dir.path() / "Local State", std::string(200, '[') + std::string(200, ']'));
  MapPolicies none;
  std::vector<BrowserProfile> profiles{at("Chrome", dir.path() / "Default")};
  EXPECT_TRUE(read(profiles, none).empty());
  EXPECT_EQ(status_of(profiles[0]), "unreadable: Preferences: not JSON");

  TempDir ff;
  fs::create_directories(ff.path() / "prefs.js");  // a folder where the file belongs
  write_text(ff.path() / "user.js", R"(user_pref("browser.ml.chat.provider", "https://x.ai/");)");
  std::vector<BrowserProfile> firefox{at("Firefox", ff.path())};
  std::vector<BuiltInAiFinding> found = read(firefox, none);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].provider, "x.ai") << "the readable file still counts";
  EXPECT_EQ(status_of(firefox[0]), "unreadable: prefs.js: not a regular file");
}

TEST(BuiltInAi, PolicyFilesChromiumFolderAndFirefoxFile) {
  TempDir dir;
  write_text(dir.path() / "chrome" / "10-bad.json", "{ not json");
  write_text(dir.path() / "chrome" / "20-ai.json", R"({"GeminiSettings": 1})");
  write_text(dir.path() / "chrome" / "30-other.json", R"({"GeminiSettings": 0, "X": [1]})");
  write_text(dir.path() / "chrome" / "notes.txt", R"({"GenAiDefaultSettings": 2})");
  write_text(dir.path() / "ff" / "policies.json",
             R"({"policies": {"GenerativeAI": {"Chatbot": false, "Enabled": true}}})");
  PolicyFiles files({{"Chrome", dir.path() / "chrome", false},
                     {"Firefox", dir.path() / "missing" / "policies.json", true},
                     {"Firefox", dir.path() / "ff" / "policies.json", true}});
  using K = PolicyValue::Kind;
  PolicyValue gemini = files.lookup("Chrome", "GeminiSettings");
  // The bad file might have set it: the policy is unknown rather than taken from a later file.
  EXPECT_EQ(gemini.kind, K::kUnknown);
  EXPECT_EQ(gemini.text, "unreadable: policy file: not JSON");
  EXPECT_EQ(files.lookup("Chrome", "GenAiDefaultSettings").kind, K::kUnknown);
  EXPECT_EQ(files.lookup("Edge", "HubsSidebarEnabled").kind, K::kMissing);
  PolicyValue chatbot = files.lookup("Firefox", "GenerativeAI/Chatbot");
  EXPECT_EQ(chatbot.kind, K::kBool);
  EXPECT_EQ(chatbot.text, "false");
  EXPECT_EQ(files.lookup("Firefox", "AIControls/SidebarChatbot/Value").kind, K::kMissing);

  fs::remove(dir.path() / "chrome" / "10-bad.json");
  gemini = files.lookup("Chrome", "GeminiSettings");
  EXPECT_EQ(gemini.kind, K::kInt);
  EXPECT_EQ(gemini.text, "1") << "the first file in name order that sets it decides";
  EXPECT_EQ(files.lookup("Chrome", "X").kind, K::kUnknown) << "an array is no policy value";
  // All of a browser's policies at once, each answered in the order asked.
  const std::vector<PolicyValue> all = files.lookup_all("Chrome", {"X", "GeminiSettings", "Y"});
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].kind, K::kUnknown);
  EXPECT_EQ(all[1].text, "1");
  EXPECT_EQ(all[2].kind, K::kMissing);
}

TEST(BuiltInAi, FirefoxReadsOnlyTheFirstOfItsPolicyFilesThatExists) {
  TempDir dir;
  const fs::path system = dir.path() / "etc" / "policies.json";
  const fs::path installed = dir.path() / "lib" / "distribution" / "policies.json";
  write_text(installed, R"({"policies": {"GenerativeAI": {"Chatbot": false}}})");
  PolicyFiles files({{"Firefox", system, true}, {"Firefox", installed, true}});
  using K = PolicyValue::Kind;
  EXPECT_EQ(files.lookup("Firefox", "GenerativeAI/Chatbot").text, "false")
      << "without the system-wide file, the installation's";
  write_text(system, R"({"policies": {"DisableTelemetry": true}})");
  EXPECT_EQ(files.lookup("Firefox", "GenerativeAI/Chatbot").kind, K::kMissing)
      << "the system-wide file replaces the installation's as a whole";
  write_text(system, "{ not json");
  PolicyValue bad = files.lookup("Firefox", "GenerativeAI/Chatbot");
  EXPECT_EQ(bad.kind, K::kUnknown);
  EXPECT_EQ(bad.text, "unreadable: policy file: not JSON");
}

TEST(BuiltInAi, LinuxPolicyFoldersOnly) {
  EXPECT_FALSE(policy_folders_for(TableSystem::kLinux).empty());
  EXPECT_EQ(policy_folders_for(TableSystem::kLinux).front().path,
            "/etc/opt/chrome/policies/managed");
  EXPECT_TRUE(policy_folders_for(TableSystem::kMacos).empty());
  EXPECT_TRUE(policy_folders_for(TableSystem::kWindows).empty());
}

}  // namespace
}  // namespace vantorix
