// The macOS personality reads the browsers' policies from the managed preferences, and Linux's
// policy folders are none of its business.
#include <gtest/gtest.h>

#include "platforms/built_in_ai_policies.h"
#include "platforms/managed_preferences.h"

namespace vantorix {
namespace {

TEST(MacosBuiltInAiPolicies, ComeFromTheManagedPreferences) {
  std::unique_ptr<BuiltInAiPolicies> policies = system_built_in_ai_policies();
  EXPECT_NE(dynamic_cast<ManagedPreferences*>(policies.get()), nullptr);
  EXPECT_TRUE(policy_folders_for(THIS_SYSTEM).empty());
}

}  // namespace
}  // namespace vantorix
