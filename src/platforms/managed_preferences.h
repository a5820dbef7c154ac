#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platforms/built_in_ai_policies.h"

namespace vantorix {

// Where configuration profiles leave the managed preferences on macOS: <root>/<user>/<domain>.plist
// for one user, <root>/<domain>.plist for the whole device. Only root writes there.
inline constexpr std::string_view kManagedPreferencesRoot = "/Library/Managed Preferences";

// The preference domain that holds a browser's policies ("" for none).
std::string_view managed_preferences_domain(std::string_view browser);

// Policies from the managed preferences (property lists, XML or binary), each file read-only
// under a size cap. A file that cannot be read makes the policies it may hold "unknown".
//
// Precedence: Apple documents no order between the user's file and the device's for one key,
// and its profile guidance calls conflicting settings undefined; the browsers ask macOS for the
// resolved value. So a policy that both files set alike is taken, one they set differently is
// "unknown", and one only either sets is taken from it.
//
// Firefox reads them only when EnterprisePoliciesEnabled is true, and takes nested policies
// also as flattened keys joined by "__" ("GenerativeAI__Chatbot").
class ManagedPreferences : public BuiltInAiPolicies {
 public:
  // `user`: the short name of the account the agent runs as. A name that is not one plain
  // folder name is not used, and only the device's file is read.
  ManagedPreferences(std::filesystem::path root, std::string user);
  std::vector<PolicyValue> lookup_all(std::string_view browser,
                                      const std::vector<std::string_view>& paths) override;

 private:
  std::filesystem::path root_;
  std::string user_;
};

}  // namespace vantorix
