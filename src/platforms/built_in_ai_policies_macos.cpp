#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "platforms/built_in_ai_policies.h"
#include "platforms/managed_preferences.h"

namespace vantorix {

namespace {

// The short name of the account this process runs as, from the user database: never from the
// environment, which the user sets.
std::string own_user_name() {
  const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr) {
    return found->pw_name;
  }
  return "";
}

}  // namespace

std::unique_ptr<BuiltInAiPolicies> system_built_in_ai_policies() {
  return std::make_unique<ManagedPreferences>(std::string(kManagedPreferencesRoot),
                                              own_user_name());
}

}  // namespace vantorix
