#include "platforms/built_in_ai_policies.h"

namespace vantorix {

std::unique_ptr<BuiltInAiPolicies> system_built_in_ai_policies() {
  return std::make_unique<PolicyFiles>(policy_folders_for(THIS_SYSTEM));
}

}  // namespace vantorix
