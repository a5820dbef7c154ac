// Where the browsers write the state of their built-in assistants. Every key comes from the
// browser's own public source or its vendor's policy documentation, named in `source`; a key
// whose meaning is not written down anywhere public is not read, and the assistant row says so.
#include "config/built_in_ai_keys.h"

#include <array>

namespace vantorix {
namespace {

using R = AiKeyRole;
using F = AiKeyFile;

constexpr std::string_view kGlicPrefs = "Chromium chrome/browser/glic/glic_pref_names.h";
constexpr std::string_view kGlicInternal =
    "Chromium chrome/browser/glic/glic_pref_names_internal.h";
constexpr std::string_view kChromePolicies =
    "Chrome Enterprise policy list (components/policy/resources/templates/policy_definitions/"
    "GenerativeAI)";
constexpr std::string_view kEdgePolicies = "Microsoft Edge browser policy documentation";
constexpr std::string_view kFirefoxPrefs = "Firefox browser/app/profile/firefox.js";
constexpr std::string_view kFirefoxGenAi = "Firefox browser/components/genai/GenAI.sys.mjs";
constexpr std::string_view kFirefoxPolicies =
    "Firefox browser/components/enterprisepolicies/Policies.sys.mjs and policies-schema.json";
constexpr std::string_view kBravePrefs =
    "Brave brave-core components/ai_chat/core/common/pref_names.h";
constexpr std::string_view kBravePolicies = "Brave group policy documentation (BraveAIChatEnabled)";

constexpr std::string_view kFirefoxSidebar =
    "Firefox browser/components/sidebar/browser-sidebar.js (SidebarController.show("
    "\"viewGenaiChatSidebar\")) and the session file Firefox ESR 153 writes";

constexpr std::array<BuiltInAiKeyRow, 22> kKeys{{
    // Chrome: Gemini in Chrome ("glic").
    {"Chrome", F::kPolicy, "GeminiSettings", R::kPolicy, "1",
     "0 or unset: Gemini integration available; 1: not available", kChromePolicies},
    {"Chrome", F::kPolicy, "GenAiDefaultSettings", R::kPolicyDefault, "2",
     "default for the generative AI policies left unset, GeminiSettings among them; 2: disabled "
     "(its definition marks it cloud-only in recent versions)",
     kChromePolicies},
    {"Chrome", F::kPreferences, "browser.gemini_settings", R::kManagedMirror, "1",
     "Gemini enabling state of the profile, written from the GeminiSettings policy; 0 enabled, "
     "1 disabled",
     kGlicPrefs},
    {"Chrome", F::kPreferences, "glic.completed_fre", R::kSetUpStatus, "",
     "first-run status: 0 not started, 1 completed, 2 incomplete", kGlicInternal},
    {"Chrome", F::kPreferences, "glic.last_invoked_time", R::kLastUsedTime, "",
     "last time Gemini was invoked", kGlicInternal},
    {"Chrome", F::kPreferences, "glic.window.last_dimissed_time", R::kLastUsedTime, "",
     "last time the user dismissed the Gemini window (the name's spelling is the source's)",
     kGlicPrefs},
    {"Chrome", F::kPreferences, "glic.user_enabled_actuation_on_web", R::kInformation, "",
     "the user let Gemini act on web pages", kGlicInternal},
    {"Chrome", F::kLocalState, "glic.launcher_enabled", R::kInformation, "",
     "the desktop launcher (floating entry point and its global hotkey) is enabled", kGlicPrefs},
    {"Chrome", F::kLocalState, "glic.launcher_hotkey", R::kInformation, "",
     "the launcher's registered hotkey", kGlicPrefs},
    // Edge: Copilot in the sidebar. Edge's own profile keys are not public.
    {"Edge", F::kPolicy, "HubsSidebarEnabled", R::kPolicy, "false",
     "false: the sidebar, where Copilot lives, is not shown", kEdgePolicies},
    {"Edge", F::kPolicy, "CopilotPageContext", R::kInformation, "",
     "whether Copilot may read the page's content (Entra ID profiles)", kEdgePolicies},
    // Firefox: the AI chatbot in the sidebar.
    {"Firefox", F::kPolicy, "AIControls/SidebarChatbot/Value", R::kPolicy, "blocked",
     "\"blocked\": the sidebar chatbot is turned off (takes precedence over GenerativeAI)",
     kFirefoxPolicies},
    {"Firefox", F::kPolicy, "GenerativeAI/Chatbot", R::kPolicy, "false",
     "false: the chatbot is turned off", kFirefoxPolicies},
    {"Firefox", F::kPolicy, "AIControls/Default/Value", R::kPolicyDefault, "blocked",
     "default for the AI controls left unset", kFirefoxPolicies},
    {"Firefox", F::kPolicy, "GenerativeAI/Enabled", R::kPolicyDefault, "false",
     "default for the generative AI features left unset", kFirefoxPolicies},
    {"Firefox", F::kPrefsJs, "browser.ml.chat.enabled", R::kUserSwitch, "",
     "the chatbot feature is on (default true)", kFirefoxPrefs},
    {"Firefox", F::kPrefsJs, "browser.ai.control.sidebarChatbot", R::kUserControl, "blocked",
     "the AI controls' setting for the sidebar chatbot; \"blocked\" turns it off", kFirefoxGenAi},
    {"Firefox", F::kPrefsJs, "browser.ml.chat.provider", R::kProvider, "",
     "the chosen chatbot's address; empty until one is chosen", kFirefoxPrefs},
    {"Firefox", F::kPrefsJs, "browser.ml.chat.sidebar", R::kInformation, "",
     "the chatbot opens in the sidebar rather than a tab (default true); not whether it is open",
     kFirefoxGenAi},
    {"Firefox", F::kSessionFile, "windows/sidebar/command", R::kOpenNow, "viewGenaiChatSidebar",
     "the panel a window's sidebar shows; with panelOpen true, \"viewGenaiChatSidebar\" is the "
     "chatbot open now",
     kFirefoxSidebar},
    // Brave: Leo.
    {"Brave", F::kPolicy, "BraveAIChatEnabled", R::kPolicy, "false", "false: Leo is turned off",
     kBravePolicies},
    {"Brave", F::kPreferences, "brave.ai_chat.last_accepted_disclaimer", R::kSetUpTime, "",
     "when the user accepted Leo's disclaimer, the first step of using it", kBravePrefs},
}};

constexpr std::array<BuiltInAssistantRow, 5> kAssistants{{
    {"Chrome", "Gemini in Chrome", false, ""},
    {"Edge", "Copilot in Edge", true,
     "Edge's own profile keys for Copilot are not publicly documented: only policies are read"},
    {"Firefox", "Firefox AI chatbot", true, "no time of use is recorded"},
    {"Brave", "Brave Leo", true, "Leo's last use is not recorded in a documented key"},
    {"Opera", "Opera Aria", true,
     "Opera's keys for Aria are not publicly documented: nothing of it is read"},
}};

}  // namespace

const std::span<const BuiltInAiKeyRow> BUILT_IN_AI_KEYS = kKeys;
const std::span<const BuiltInAssistantRow> BUILT_IN_ASSISTANTS = kAssistants;

const BuiltInAssistantRow* built_in_assistant_of(std::string_view browser) {
  for (const BuiltInAssistantRow& row : kAssistants) {
    if (row.browser == browser) return &row;
  }
  return nullptr;
}

}  // namespace vantorix
