#include "platforms/built_in_ai_policies.h"
#include "platforms/windows/registry_policies.h"

namespace vantorix {

std::unique_ptr<BuiltInAiPolicies> system_built_in_ai_policies() {
  return std::make_unique<RegistryPolicies>(system_win32_api());
}

}  // namespace vantorix
