#pragma once
#include <span>
#include <string_view>

namespace vantorix {

// What a key's value says about a browser's built-in assistant.
enum class AiKeyRole {
  kSetUpStatus,    // integer: kSetUpValue means the first-run set-up was finished
  kSetUpTime,      // a browser time: present means the set-up was finished
  kLastUsedTime,   // a browser time of the assistant's use
  kUserSwitch,     // boolean: false means the user turned the assistant off
  kUserControl,    // text: `off_value` means the user turned the assistant off
  kManagedMirror,  // a profile value a policy writes: `off_value` means off by policy
  kProvider,       // text: the chatbot's address, "" when none was chosen
  kPolicy,         // a managed policy: `off_value` means off
  kPolicyDefault,  // a managed policy consulted only when no kPolicy row of the browser is set
  kOpenNow,        // text: `off_value` names the assistant's panel, shown open now
  kInformation,    // shown in the evidence, decides nothing
};

// Where a key lives.
enum class AiKeyFile {
  kLocalState,   // Chromium's per-installation "Local State"
  kPreferences,  // Chromium's per-profile "Preferences"
  kPrefsJs,      // Firefox's prefs.js, then user.js over it
  kSessionFile,  // Firefox's running session (sessionstore-backups/recovery.jsonlz4)
  kPolicy,       // the browser's managed policies (files or registry)
};

// One key read for a built-in assistant, with what it means and where that is written down.
// `path` separates levels with '/' (policies, JSON) or is the whole dotted name (prefs.js);
// Chromium preference names are dotted paths into the JSON file.
struct BuiltInAiKeyRow {
  std::string_view browser;  // as the profile readers name it: "Chrome", "Edge", ...
  AiKeyFile file;
  std::string_view path;
  AiKeyRole role;
  std::string_view off_value;  // kUserControl, kManagedMirror, kPolicy, kPolicyDefault; kOpenNow:
                               // the panel's name
  std::string_view meaning;
  std::string_view source;  // the public source the key and its meaning come from
};

// The assistant each browser has built in, and what cannot be read of it.
struct BuiltInAssistantRow {
  std::string_view browser;
  std::string_view assistant;  // "Gemini in Chrome", ...
  bool every_profile;  // listed for every profile (on by default), else only where a key is set
  std::string_view undocumented;  // said in the evidence: what the public sources do not document
};

inline constexpr int kSetUpValue = 1;

extern const std::span<const BuiltInAiKeyRow> BUILT_IN_AI_KEYS;
extern const std::span<const BuiltInAssistantRow> BUILT_IN_ASSISTANTS;

// The assistant row of a browser; nullptr for a browser without one in the table.
const BuiltInAssistantRow* built_in_assistant_of(std::string_view browser);

}  // namespace vantorix
