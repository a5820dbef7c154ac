#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/target_system.h"

namespace vantorix {

// One managed policy's value as the policy store holds it.
struct PolicyValue {
  enum class Kind { kMissing, kBool, kInt, kString, kUnknown };
  Kind kind = Kind::kMissing;
  std::string text;  // the value ("true", "1", "blocked"); for kUnknown, why it cannot be read
};

// The managed policies of the browsers, looked up by browser and '/'-separated policy path
// ("GeminiSettings", "GenerativeAI/Chatbot").
class BuiltInAiPolicies {
 public:
  virtual ~BuiltInAiPolicies() = default;
  // Each path's value, in the order of `paths`: a check asks for all of a browser's policies at
  // once, so that its policy store is read once per check rather than once per policy.
  virtual std::vector<PolicyValue> lookup_all(std::string_view browser,
                                              const std::vector<std::string_view>& paths) = 0;
  PolicyValue lookup(std::string_view browser, std::string_view path) {
    return lookup_all(browser, {path}).front();
  }
};

// A folder of managed policy files: Chromium's (every *.json file in it, each a flat object of
// policies) or Firefox's (a policies.json whose "policies" member holds them).
struct PolicyFolder {
  std::string browser;
  std::filesystem::path path;  // Chromium: the folder; Firefox: the policies.json file
  bool firefox = false;
};

// The folders where Linux keeps managed policies that a user's program may read, in the
// browsers' own order of precedence (none for the other systems: Windows keeps them in the
// registry, macOS in managed preferences, see managed_preferences.h).
std::vector<PolicyFolder> policy_folders_for(TableSystem system);

// Policies from files: each file read-only under a size cap; a file that is not JSON makes the
// policies it may hold "unknown". Chromium's folders are looked at in order, and the first file
// that sets a policy decides it; Firefox reads one file, the first of its files that exists, and
// a policy that file does not set is not taken from the others.
class PolicyFiles : public BuiltInAiPolicies {
 public:
  explicit PolicyFiles(std::vector<PolicyFolder> folders) : folders_(std::move(folders)) {}
  std::vector<PolicyValue> lookup_all(std::string_view browser,
                                      const std::vector<std::string_view>& paths) override;

 private:
  std::vector<PolicyFolder> folders_;
};

// The registry key below HKLM and HKCU where a browser's policies live ("" for none).
std::string_view policy_registry_key(std::string_view browser);

// This system's policies: files on Linux, the registry on Windows, managed preferences on macOS.
std::unique_ptr<BuiltInAiPolicies> system_built_in_ai_policies();

}  // namespace vantorix
