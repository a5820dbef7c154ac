#pragma once
#include "platforms/built_in_ai_policies.h"
#include "platforms/windows/win32_api.h"

namespace vantorix {

// The browsers' managed policies in the registry: HKLM before HKCU, as the browsers rank them.
// A path's last part is the value's name, the parts before it subkeys of the browser's key.
class RegistryPolicies : public BuiltInAiPolicies {
 public:
  explicit RegistryPolicies(Win32Api& api) : api_(api) {}
  PolicyValue lookup(std::string_view browser, std::string_view path) override;

 private:
  Win32Api& api_;
};

}  // namespace vantorix
