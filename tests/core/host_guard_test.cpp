#include "core/host_guard.h"

#include <gtest/gtest.h>

namespace vantorix {
namespace {

TEST(HostGuard, OnlyTheAgentsOwnAddressPasses) {
  struct Case {
    std::optional<std::string> host;
    bool ok;
  } cases[] = {
      {std::nullopt, true},
      {"", true},
      {"127.0.0.1:47890", true},
      {"127.0.0.1", true},
      {"localhost:47890", true},
      {"localhost", true},
      {"LocalHost:47890", true},
      {"LOCALHOST", true},
      {"[::1]:47890", true},
      {"[::1]", true},
      // Hostile names that resolve to the loopback address, and near misses.
      {"evil.example:47890", false},
      {"127.0.0.1:47890.evil.com", false},
      {"127.0.0.1.evil.com:47890", false},
      {"localhost.evil", false},
      {"localhost.evil:47890", false},
      {"evil-localhost:47890", false},
      {"localhost.:47890", false},  // trailing dot: another name, refused
      {"127.0.0.1.", false},
      {"127.0.0.1:80", false},
      {"localhost:047890", false},
      {"127.0.0.1:", false},
      {"127.0.0.1:47890:47890", false},
      {"::1", false},
      {"[::1]:80", false},
      {"[0:0:0:0:0:0:0:1]:47890", false},
      {"127.1:47890", false},
      {"2130706433:47890", false},
      {" 127.0.0.1", false},
      {"127.0.0.1:47890 ", false},
  };
  for (const auto& c : cases) {
    GuardResult r = validate_host(c.host);
    EXPECT_EQ(r.ok, c.ok) << c.host.value_or("(none)");
    EXPECT_EQ(r.error, c.ok ? "" : "Host not allowed") << c.host.value_or("(none)");
  }
}

}  // namespace
}  // namespace vantorix
