#pragma once
#include <vector>

#include "platforms/browser_profiles.h"
#include "platforms/built_in_ai_policies.h"
#include "rules/built_in_ai_rule.h"

namespace vantorix {

// Size caps of the files read for the built-in assistants.
inline constexpr std::size_t kPrefsJsCap = 8 * 1024 * 1024;  // Firefox's prefs.js, user.js

// The built-in assistant of each profile whose browser has one, in the profiles' order:
// Chromium's Preferences and Local State, Firefox's prefs.js and user.js (user.js wins), and
// the managed policies over both. Adds a "built_in_ai" source to each profile it reads
// ("read", "missing" or "unreadable: <why>"). Never throws.
std::vector<BuiltInAiFinding> read_built_in_ai(std::vector<BrowserProfile>& profiles,
                                               BuiltInAiPolicies& policies);

}  // namespace vantorix
