#pragma once
#include "platforms/built_in_ai_policies.h"
#include "platforms/windows/win32_api.h"

namespace vantorix {

// The browsers' managed policies in the registry: HKLM before HKCU, as the browsers rank them.
// A path's last part is the value's name, the parts before it subkeys of the browser's key.
class RegistryPolicies : public BuiltInAiPolicies {
 public:
  explicit RegistryPolicies(Win32Api& api) : api_(api) {}
  std::vector<PolicyValue> lookup_all(std::string_view browser,
                                      const std::vector<std::string_view>& paths) override;

 private:
  PolicyValue lookup_one(std::string_view browser, std::string_view path);

  Win32Api& api_;
};

}  // namespace vantorix
