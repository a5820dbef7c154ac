// The agent's look at itself during a session: the first look is the baseline, each later
// different look one change and one log line, the same look again nothing; through the
// environment check into the session's changes and the reply; and the executable's hash.
#include "monitoring/integrity.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "core/state.h"
#include "monitoring/environment.h"
#include "monitoring/environment_watch.h"
#include "platforms/platform_backend.h"
#include "support/captured_log.h"
#include "support/quiet_backend.h"
#include "support/temp_dir.h"

namespace vantorix {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::logged_messages;

IntegrityFindings look(std::optional<bool> traced, std::vector<std::string> injected = {}) {
  return IntegrityFindings{traced, std::move(injected), {}};
}

TEST(IntegrityWatch, EachChangeOnceAfterTheBaseline) {
  IntegrityWatch watch;
  // Already traced when the session starts: the reply shows it, it is no change.
  EXPECT_THAT(watch.observe(1, true, look(true), "t0").changes, IsEmpty());
  auto found = watch.observe(1, true, look(false), "t1");
  ASSERT_EQ(found.changes.size(), 1u);
  EXPECT_EQ(found.changes[0].dump(), R"({"at":"t1","what":"integrity","from":true,"to":"none"})");
  EXPECT_THAT(found.lines,
              ElementsAre("  ⚠️ Agent integrity changed: no tracer or injected library"));
  // The same look at every later check: nothing more.
  EXPECT_THAT(watch.observe(1, true, look(false), "t2").changes, IsEmpty());
  // A look that could not read the tracer compares nothing.
  EXPECT_THAT(watch.observe(1, true, look(std::nullopt), "t3").changes, IsEmpty());
  found = watch.observe(1, true, look(true, {"libhook.so"}), "t4");
  ASSERT_EQ(found.changes.size(), 1u);
  EXPECT_EQ(found.changes[0]["from"], false);
  EXPECT_EQ(found.changes[0]["to"], "traced; injected: libhook.so");
  EXPECT_THAT(found.lines,
              ElementsAre("  🚨 Agent integrity changed: traced; injected: libhook.so"));
  EXPECT_THAT(watch.observe(1, true, look(true, {"libhook.so"}), "t5").lines, IsEmpty());
  // A new session takes a new baseline; outside a session nothing is kept.
  EXPECT_THAT(watch.observe(2, true, look(false), "t6").changes, IsEmpty());
  EXPECT_THAT(watch.observe(2, false, look(true), "t7").changes, IsEmpty());
  EXPECT_THAT(watch.observe(2, true, look(true), "t8").changes, IsEmpty());
}

class TracedBackend : public testing_support::QuietBackend {
 public:
  IntegrityFindings integrity() override { return now; }
  IntegrityFindings now = look(false);
};

TEST(IntegrityWatch, ThroughTheEnvironmentCheckIntoTheSessionsChangesAndReply) {
  auto backend = std::make_unique<TracedBackend>();
  set_platform_for_testing(backend.get());
  state().start_exam("token", "secret");
  const StateSnapshot s = state().snapshot();
  EnvironmentReport report;
  EXPECT_THAT(logged_messages([&] { report = check_environment_for_session(); }), IsEmpty());
  backend->now = IntegrityFindings{true, {}, {"TracerPid: 4242"}};
  std::vector<std::string> lines = logged_messages([&] {
    report = check_environment_for_session();
    report = check_environment_for_session();
  });
  EXPECT_THAT(lines, ElementsAre("  🚨 Agent integrity changed: traced"));
  ChangeList list = environment_watch().changes(s.session_number, true);
  ASSERT_EQ(list.changes.size(), 1u) << list.changes.dump();
  EXPECT_EQ(list.changes[0]["what"], "integrity");
  const Json record = environment_record(report, list);
  const Json& integrity = record["integrity"];
  EXPECT_EQ(integrity["traced"], true);
  EXPECT_EQ(integrity["evidence"], Json::array({"TracerPid: 4242"}));
  EXPECT_EQ(integrity["executable_sha256"], executable_sha256());
  EXPECT_TRUE(integrity["signed"].is_null());
  state().stop_exam();
  set_platform_for_testing(nullptr);
}

TEST(IntegrityHash, Sha256OfAFile) {
  testing_support::TempDir dir;
  const auto file = dir.path() / "f";
  std::ofstream(file, std::ios::binary) << "abc";
  EXPECT_EQ(sha256_of_file(file),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Longer than one read.
  std::ofstream(file, std::ios::binary) << std::string(200000, 'a');
  EXPECT_EQ(sha256_of_file(file),
            "2287d207f24a941ff3b56c04c8a25ad56b63e3023207b3bb5b4ac0c9869d74be");
  EXPECT_EQ(sha256_of_file(dir.path() / "missing"), "");
  EXPECT_EQ(executable_sha256().size(), 64u);
}

}  // namespace
}  // namespace vantorix
