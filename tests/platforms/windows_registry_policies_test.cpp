// The browsers' managed policies read from the registry through Win32Api: HKLM before HKCU,
// subkeys from the policy's path, and a value of the wrong type told from a missing one.
#include "platforms/windows/registry_policies.h"

#include <gtest/gtest.h>

#include "platforms/browser_built_in_ai.h"
#include "support/fake_win32_api.h"
#include "support/test_paths.h"

namespace vantorix {
namespace {

using K = PolicyValue::Kind;
using testing_support::FakeWin32Api;

TEST(RegistryPolicies, MachineBeforeUserAndSubkeysFromThePath) {
  FakeWin32Api api;
  api.machine_dwords["Software\\Policies\\Google\\Chrome\\GeminiSettings"] = 1;
  api.user_dwords["Software\\Policies\\Google\\Chrome\\GeminiSettings"] = 0;
  api.user_dwords["Software\\Policies\\Microsoft\\Edge\\HubsSidebarEnabled"] = 0;
  api.user_dwords["Software\\Policies\\Mozilla\\Firefox\\GenerativeAI\\Chatbot"] = 0;
  Win32Api::Handle key = api.create_key(
      "Software\\Policies\\Mozilla\\Firefox\\AIControls\\"
      "SidebarChatbot");
  api.set_string_value(key, "Value", "blocked");
  api.close_key(key);
  RegistryPolicies policies(api);

  PolicyValue gemini = policies.lookup("Chrome", "GeminiSettings");
  EXPECT_EQ(gemini.kind, K::kInt);
  EXPECT_EQ(gemini.text, "1") << "HKLM wins";
  EXPECT_EQ(policies.lookup("Edge", "HubsSidebarEnabled").text, "0");
  EXPECT_EQ(policies.lookup("Firefox", "GenerativeAI/Chatbot").text, "0");
  PolicyValue control = policies.lookup("Firefox", "AIControls/SidebarChatbot/Value");
  EXPECT_EQ(control.kind, K::kString);
  EXPECT_EQ(control.text, "blocked");
  EXPECT_EQ(policies.lookup("Brave", "BraveAIChatEnabled").kind, K::kMissing);
  EXPECT_EQ(policies.lookup("Opera", "Anything").kind, K::kMissing) << "Opera has no policies";
  EXPECT_EQ(api.open_keys(), 0u) << "every key opened is closed";
}

TEST(RegistryPolicies, WrongTypeAndDeniedAccess) {
  FakeWin32Api api;
  // A REG_SZ where Chrome wants a DWORD: read as text, which the judgement calls unknown.
  api.machine_values["Software\\Policies\\Google\\Chrome\\GeminiSettings"] = "1";
  RegistryPolicies policies(api);
  EXPECT_EQ(policies.lookup("Chrome", "GeminiSettings").kind, K::kString);

  api.machine_error = FakeWin32Api::kAccessDenied;
  PolicyValue denied = policies.lookup("Chrome", "GeminiSettings");
  EXPECT_EQ(denied.kind, K::kUnknown);
  EXPECT_NE(denied.text.find("registry value unreadable"), std::string::npos) << denied.text;
}

// The whole way: registry policies over the fixture's preferences.
TEST(RegistryPolicies, TurnOffGeminiOverTheProfilesSetUp) {
  FakeWin32Api api;
  api.machine_dwords["Software\\Policies\\Google\\Chrome\\GeminiSettings"] = 1;
  api.machine_values["Software\\Policies\\BraveSoftware\\Brave\\BraveAIChatEnabled"] = "0";
  RegistryPolicies policies(api);
  const std::filesystem::path fixtures =
      testing_support::source_dir() / "tests/platforms/fixtures/built_in_ai";
  std::vector<BrowserProfile> profiles(2);
  profiles[0].browser = "Chrome";
  profiles[0].profile = "Default";
  profiles[0].dir = fixtures / "chrome/Default";
  profiles[1].browser = "Brave";
  profiles[1].profile = "Default";
  profiles[1].dir = fixtures / "brave/Default";
  std::vector<BuiltInAiFinding> found = read_built_in_ai(profiles, policies);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].state, "disabled");
  EXPECT_EQ(found[0].evidence.front(), "policy GeminiSettings=1");
  EXPECT_EQ(found[1].state, "enabled") << "a REG_SZ for a DWORD policy decides nothing";
  EXPECT_EQ(found[1].evidence.front(),
            "policy BraveAIChatEnabled unknown: a value of the wrong type");
}

}  // namespace
}  // namespace vantorix
