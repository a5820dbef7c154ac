// Windows hidden from screen capture during a session: each one a change once, an overlay one
// alarm line, nothing outside a session, and the whole path through the environment check into
// the session's changes and the /environment record.
#include "monitoring/hidden_window_watch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "core/state.h"
#include "monitoring/environment_watch.h"
#include "platforms/platform_backend.h"
#include "support/captured_log.h"
#include "support/quiet_backend.h"

namespace vantorix {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::logged_messages;

HiddenWindow hidden(std::int64_t id, std::string process, std::string title, bool overlay) {
  HiddenWindow w;
  w.id = id;
  w.pid = 100 + id;
  w.process = std::move(process);
  w.title = std::move(title);
  w.capture = "excluded";
  w.topmost = overlay;
  w.overlay = overlay;
  return w;
}

HiddenWindowList listing(std::vector<HiddenWindow> windows) {
  return HiddenWindowList{true, std::move(windows)};
}

TEST(HiddenWindowWatch, EachWindowOnceAndEachOverlayOneAlarm) {
  HiddenWindowWatch watch;
  const HiddenWindow keepass = hidden(1, "KeePassXC.exe", "Passwords.kdbx - KeePassXC", false);
  const HiddenWindow overlay =
      hidden(2, "helper.exe", "An overlay title that is rather longer than forty characters", true);
  // Already open when the session starts: reported at its first check.
  auto found = watch.observe(7, true, listing({keepass}), "t1");
  EXPECT_THAT(found.lines, ElementsAre("  ⚠️ Window hidden from screen capture: KeePassXC.exe "
                                       "(Passwords.kdbx - KeePassXC)"));
  ASSERT_EQ(found.changes.size(), 1u);
  EXPECT_EQ(found.changes[0].dump(), R"({"at":"t1","what":"hidden_window","from":null,)"
                                     R"j("to":"KeePassXC.exe (Passwords.kdbx - KeePassXC)"})j");

  found = watch.observe(7, true, listing({keepass, overlay}), "t2");
  EXPECT_THAT(found.lines,
              ElementsAre("  🚨 Overlay hidden from screen capture: helper.exe (An overlay title "
                          "that is rather longer t)"));
  ASSERT_EQ(found.changes.size(), 1u);
  EXPECT_EQ(found.changes[0]["to"], "helper.exe (An overlay title that is rather longer t)");

  // Seen again, retitled, gone and back: nothing new.
  HiddenWindow retitled = overlay;
  retitled.title = "Other";
  for (const auto& list : {listing({keepass, overlay}), listing({retitled}), listing({}),
                           listing({keepass, overlay})}) {
    found = watch.observe(7, true, list, "t3");
    EXPECT_THAT(found.lines, IsEmpty());
    EXPECT_THAT(found.changes, IsEmpty());
  }

  // A hidden window that turns into an overlay later raises the alarm then, once.
  HiddenWindow turned = keepass;
  turned.overlay = true;
  found = watch.observe(7, true, listing({turned}), "t4");
  EXPECT_THAT(found.lines, ElementsAre("  🚨 Overlay hidden from screen capture: KeePassXC.exe "
                                       "(Passwords.kdbx - KeePassXC)"));
  EXPECT_THAT(found.changes, IsEmpty());
  EXPECT_THAT(watch.observe(7, true, listing({turned}), "t5").lines, IsEmpty());

  // A new session starts afresh; outside a session nothing is kept.
  EXPECT_EQ(watch.observe(8, true, listing({keepass}), "t6").changes.size(), 1u);
  EXPECT_THAT(watch.observe(8, false, listing({overlay}), "t7").lines, IsEmpty());
  EXPECT_EQ(watch.observe(8, true, listing({keepass}), "t8").changes.size(), 1u);
}

TEST(HiddenWindowWatch, RemembersABoundedNumberOfWindows) {
  HiddenWindowWatch watch;
  std::vector<HiddenWindow> many;
  for (std::size_t i = 0; i < HiddenWindowWatch::kMaxRemembered + 5; ++i) {
    many.push_back(hidden(static_cast<std::int64_t>(i), "spam.exe", "w", false));
  }
  EXPECT_EQ(watch.observe(1, true, listing(many), "t").changes.size(),
            HiddenWindowWatch::kMaxRemembered);
  EXPECT_THAT(watch.observe(1, true, listing(many), "t").changes, IsEmpty());
}

// A back-end that lists fixed hidden windows and nothing else.
class HiddenWindowBackend : public testing_support::QuietBackend {
 public:
  HiddenWindowList hidden_windows() override { return list; }
  HiddenWindowList list;
};

TEST(HiddenWindowWatch, ThroughTheEnvironmentCheckIntoTheSessionsChanges) {
  auto backend = std::make_unique<HiddenWindowBackend>();
  set_platform_for_testing(backend.get());
  state().start_exam("token", "secret");
  const StateSnapshot s = state().snapshot();

  backend->list = listing({hidden(1, "KeePassXC.exe", "Vault", false)});
  EnvironmentReport report;
  std::vector<std::string> lines =
      logged_messages([&] { report = check_environment_for_session(); });
  EXPECT_THAT(lines,
              ElementsAre("  ⚠️ Window hidden from screen capture: KeePassXC.exe (Vault)"));
  backend->list.windows.push_back(hidden(2, "helper.exe", "", true));
  lines = logged_messages([&] {
    report = check_environment_for_session();
    report = check_environment_for_session();
  });
  EXPECT_THAT(lines, ElementsAre("  🚨 Overlay hidden from screen capture: helper.exe ()"));

  ChangeList list = environment_watch().changes(s.session_number, true);
  const Json changes = list.changes;
  ASSERT_EQ(changes.size(), 2u) << changes.dump();
  EXPECT_EQ(changes[0]["to"], "KeePassXC.exe (Vault)");
  EXPECT_EQ(changes[1]["to"], "helper.exe ()");
  Json record = environment_record(report, list);
  EXPECT_EQ(record["hidden_windows"].dump(),
            R"({"supported":true,"windows":[{"process":"KeePassXC.exe","pid":101,)"
            R"("title":"Vault","capture":"excluded","topmost":false,"click_through":false,)"
            R"("in_taskbar":false,"overlay":false},{"process":"helper.exe","pid":102,)"
            R"("title":"","capture":"excluded","topmost":true,"click_through":false,)"
            R"("in_taskbar":false,"overlay":true}]})");
  EXPECT_EQ(std::prev(record.end(), 2).key(), "hidden_windows");
  EXPECT_EQ(std::prev(record.end()).key(), "integrity");
  EXPECT_TRUE(state().snapshot().violations.empty()) << "nothing changes the scan's verdict";

  state().stop_exam();
  set_platform_for_testing(nullptr);
}

TEST(EnvironmentWatch, TakesAChangeFromAnotherWatchOnlyForTheSessionWatched) {
  EnvironmentWatch watch;
  EnvironmentReport r;
  r.checked_at = "t";
  watch.observe(watch.begin_check(3, true), r);
  watch.add_change(4, Json{{"what", "hidden_window"}});
  EXPECT_EQ(watch.changes(3, true).changes, Json::array());
  // Kept like the watch's own changes: the first and the latest, the rest counted.
  const std::size_t kept = ChangeLog::kKeepFirst + ChangeLog::kKeepLatest;
  for (std::size_t i = 0; i < kept + 2; ++i) {
    watch.add_change(3, Json{{"at", "t"},
                             {"what", "hidden_window"},
                             {"from", nullptr},
                             {"to", "w" + std::to_string(i)}});
  }
  const ChangeList list = watch.changes(3, true);
  EXPECT_EQ(list.changes.size(), kept);
  EXPECT_EQ(list.dropped, 2u);
  EXPECT_EQ(list.changes.back()["to"], "w" + std::to_string(kept + 1));
}

}  // namespace
}  // namespace vantorix
