// The agent's integrity report over HTTP: the hash of its own file as sha256sum sees it, no
// signature on Linux, not traced, and a library forced in with LD_PRELOAD named by its file name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "rules/integrity_rule.h"
#include "support/agent_process.h"
#include "support/raw_http.h"
#include "support/test_paths.h"

namespace vantorix {
namespace {

using namespace std::chrono_literals;
using testing_support::AgentSandbox;
using testing_support::http_request;
using testing_support::kAgentPort;
using testing_support::kAllowedOrigin;

// sha256sum's view of a file: an independent check of the agent's own hashing.
std::string sha256sum(const std::filesystem::path& file) {
  const std::string command = "sha256sum '" + file.string() + "'";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  char buffer[128] = {};
  const std::size_t n = std::fread(buffer, 1, 64, pipe);
  ::pclose(pipe);
  return std::string(buffer, n);
}

// What this machine's own preload list forces into every program (normally nothing).
Json system_preloads() {
  std::ifstream in("/etc/ld.so.preload");
  std::ostringstream text;
  text << in.rdbuf();
  return Json(preload_file_names(text.str()));
}

Json integrity_of_running_agent(AgentSandbox& box) {
  const pid_t pid = box.start();
  EXPECT_TRUE(box.wait_for_console("HTTP server loop started", 20s)) << box.console();
  testing_support::RawReply r = http_request(kAgentPort, "GET", "/environment", {kAllowedOrigin});
  EXPECT_EQ(r.status, 200) << r.raw;
  box.interrupt(pid);
  EXPECT_EQ(box.wait_exit(pid, 10s), 0);
  return r.json()["integrity"];
}

TEST(Integrity, HashOfItsOwnFileNoTracerNothingInjected) {
  AgentSandbox box;
  box.env().erase("LD_PRELOAD");
  const Json integrity = integrity_of_running_agent(box);
  const std::string expected = sha256sum(box.binary());
  ASSERT_EQ(expected.size(), 64u);
  EXPECT_EQ(integrity["version"], "2.1");
  EXPECT_EQ(integrity["executable_sha256"], expected);
  EXPECT_TRUE(integrity["signed"].is_null()) << "Linux has no signature to check";
  EXPECT_EQ(integrity["traced"], false);
  EXPECT_EQ(integrity["injected"], system_preloads());
}

TEST(Integrity, ALibraryForcedInWithLdPreloadIsNamed) {
  AgentSandbox box;
  box.env()["LD_PRELOAD"] = testing_support::built_program("vantorix_preload_probe").string();
  // A sanitizer build wants its runtime first; the probe library comes before it here.
  std::string asan = box.env().count("ASAN_OPTIONS") ? box.env()["ASAN_OPTIONS"] + ":" : "";
  box.env()["ASAN_OPTIONS"] = asan + "verify_asan_link_order=0";
  const Json integrity = integrity_of_running_agent(box);
  const std::string name =
      testing_support::built_program("vantorix_preload_probe").filename().string();
  Json expected = system_preloads();
  expected.push_back(name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(integrity["injected"], expected) << integrity.dump();
  EXPECT_EQ(integrity["evidence"][0], "LD_PRELOAD: " + name) << integrity.dump();
}

}  // namespace
}  // namespace vantorix
