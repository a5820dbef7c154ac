// The macOS back-end against stand-in osascript, pbpaste and defaults on PATH and a temporary
// home: the operations' answers and log lines on good and bad input.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/exe_path.h"
#include "core/state.h"
#include "monitoring/scanner.h"
#include "platforms/macos/clipboard_scripts.h"
#include "platforms/macos/macos_backend.h"
#include "platforms/macos/url_handler.h"
#include "support/captured_log.h"
#include "support/child_process.h"
#include "support/fake_programs.h"
#include "support/macos_stand_ins.h"
#include "support/temp_dir.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing_support::ChildProcess;
using testing_support::FakePrograms;
using testing_support::logged_messages;
using testing_support::MacosStandIns;
using testing_support::one_pixel_png;
using testing_support::read_text_file;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::UsePathOnly;

class MacosBackendTest : public ::testing::Test {
 protected:
  void SetUp() override { state().reset_session(); }
  fs::path folder() const { return home_.path() / "Library/Application Support/Vantorix"; }

  TempDir home_;
  ScopedEnv home_env_{"HOME", home_.path().string()};
  FakePrograms fakes_;
  MacosStandIns mac_{fakes_};
  MacosBackend backend_;
};

TEST(MacosPlatform, IsTheBackEndOfThisBuild) {
  EXPECT_EQ(get_platform_name(), "macOS");
  EXPECT_NE(dynamic_cast<MacosBackend*>(&get_platform()), nullptr);
}

TEST_F(MacosBackendTest, LockFileInTheAgentsFolder) {
  const fs::path lock = folder() / ".vantorix_agent.lock";
  ASSERT_TRUE(backend_.check_single_instance());
  EXPECT_EQ(read_text_file(lock), std::to_string(::getpid()));
  MacosBackend second;
  EXPECT_FALSE(second.check_single_instance());
  backend_.release_single_instance();
  EXPECT_FALSE(fs::exists(lock));
  backend_.release_single_instance();
  EXPECT_TRUE(fs::is_directory(folder()));  // the folder stays
  EXPECT_TRUE(second.check_single_instance());
}

TEST_F(MacosBackendTest, LockIsRefusedQuietlyWhenTheFolderCannotBeMade) {
  std::ofstream(home_.path() / "Library") << "a file where the folder should be";
  std::vector<std::string> log;
  bool held = true;
  log = logged_messages([&] { held = backend_.check_single_instance(); });
  EXPECT_FALSE(held);
  EXPECT_TRUE(log.empty());
}

// /coverage says whether the latest window scan saw windows through the window script. Refused
// by the privacy settings, the script either fails (System Events may not be controlled) or
// lists nothing (other programs' windows may not be read): windows "none" until it lists again.
TEST_F(MacosBackendTest, CoverageSaysWhetherTheWindowScriptSawWindows) {
  struct Step {
    const char* what;
    const char* printed;
    int status;
    const char* windows;
  };
  const Step steps[] = {
      {"the script lists windows", "7|Safari|Exam - Safari", 0, "all"},
      {"Automation refused: the script fails", "", 1, "none"},
      {"allowed again", "7|Safari|Exam - Safari, 8|Notes|Notes", 0, "all"},
      {"Accessibility refused: the script lists nothing", "", 0, "none"},
      {"a failure that prints a list", "7|Safari|Exam - Safari", 1, "none"},
  };
  UsePathOnly path(fakes_);
  const Json before = coverage_record(backend_.desktop_coverage());
  EXPECT_EQ(before["windows"], "none") << "no window scan has run yet";
  for (const Step& step : steps) {
    mac_.set_windows(step.printed, step.status);
    logged_messages([&] { backend_.window_list(); });
    const Json coverage = coverage_record(backend_.desktop_coverage());
    EXPECT_EQ(coverage["windows"], std::string(step.windows)) << step.what;
    EXPECT_EQ(coverage["session"], "macos") << step.what;
    EXPECT_EQ(coverage["clipboard"], "macos") << step.what;
    EXPECT_EQ(coverage["processes"], "all") << step.what;
  }
}

TEST_F(MacosBackendTest, EnsureWritesTheWrapperAndPreferencesOnce) {
  UsePathOnly path(fakes_);
  const fs::path wrapper = folder() / "vantorix-url-handler.sh";
  EXPECT_FALSE(backend_.is_protocol_registered("vantorix"));
  bool ok = false;
  auto log = logged_messages([&] { ok = backend_.ensure_protocol_registered("vantorix"); });
  EXPECT_TRUE(ok);
  EXPECT_THAT(log, ElementsAre("  Registering vantorix:// protocol handler...",
                               "  Protocol 'vantorix://' registered",
                               "  Note: macOS may require building a proper .app bundle for "
                               "full URL scheme support"));
  EXPECT_EQ(read_text_file(wrapper), "#!/bin/bash\n# Vantorix Agent URL handler\nexec '" +
                                         backend_.get_exe_path() + "' \"$@\"\n");
  EXPECT_EQ(fs::status(wrapper).permissions() & fs::perms::all, static_cast<fs::perms>(0755));
  EXPECT_EQ(mac_.defaults_calls(), "write " + std::string(kMacosBundleIdentifier) +
                                       " CFBundleURLSchemes -array vantorix\n");

  std::ofstream(wrapper) << "any content";
  EXPECT_TRUE(backend_.is_protocol_registered("another-scheme"));
  log = logged_messages([&] { ok = backend_.ensure_protocol_registered("vantorix"); });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(read_text_file(wrapper), "any content");

  EXPECT_TRUE(backend_.unregister_protocol("ignored"));
  EXPECT_FALSE(backend_.is_protocol_registered("vantorix"));
  EXPECT_EQ(mac_.defaults_calls().size(), mac_.defaults_calls().find('\n') + 1)
      << "removal leaves the preferences entry alone";
}

TEST_F(MacosBackendTest, MissingDefaultsFailsRegistrationButTheWrapperStays) {
  fs::remove(fakes_.file("defaults"));
  UsePathOnly path(fakes_);
  bool ok = true;
  auto log = logged_messages([&] { ok = backend_.register_protocol("vantorix"); });
  EXPECT_FALSE(ok);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_THAT(log[0], HasSubstr("  Warning: Protocol registration failed: program not found"));
  EXPECT_TRUE(backend_.is_protocol_registered("vantorix"));
  log = logged_messages([&] { ok = backend_.ensure_protocol_registered("vantorix"); });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(log.empty()) << "the next start finds the wrapper and does not register again";
}

TEST_F(MacosBackendTest, RegistrationLeavesWithAnErrorWhenTheFolderCannotBeMade) {
  std::ofstream(home_.path() / "Library") << "a file";
  UsePathOnly path(fakes_);
  EXPECT_THROW(backend_.register_protocol("vantorix"), std::exception);
}

// The wrapper hands its arguments on, and a path holding shell syntax runs nothing but itself.
TEST(MacosWrapper, QuotedPathRunsOnlyTheAgent) {
  TempDir dir;
  const std::string odd_name = "Vantorix Agent \"q\" $(touch pwned1) `touch pwned2` it's";
  const fs::path agent = dir.path() / odd_name;
  const fs::path args = dir.path() / "args";
  std::ofstream(agent) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                       << args.string() << "'\n";
  fs::permissions(agent, fs::perms::owner_all);
  std::ofstream(dir.path() / "wrapper.sh") << wrapper_script_text(agent.string());

  // Run from the folder, where the injected commands would leave their files.
  ChildProcess run("/bin/sh", {"sh", "-c", "cd \"$0\" && exec /bin/bash wrapper.sh \"$1\" x",
                               dir.path().string(), "vantorix://start?token=a b"});
  ASSERT_TRUE(testing_support::wait_until([&] { return !run.running(); }));
  EXPECT_EQ(read_text_file(args), "vantorix://start?token=a b\nx\n");
  EXPECT_FALSE(fs::exists(dir.path() / "pwned1"));
  EXPECT_FALSE(fs::exists(dir.path() / "pwned2"));
}

TEST_F(MacosBackendTest, ImageReadsTheTemporaryFileAndDeletesIt) {
  mac_.set_presence("true\n");
  mac_.set_clipboard_png(one_pixel_png(1));
  UsePathOnly path(fakes_);
  EXPECT_TRUE(backend_.check_clipboard_for_image());
  EXPECT_FALSE(fs::exists(mac_.temporary_image()));
  EXPECT_FALSE(backend_.check_clipboard_for_image());  // the same image again
  mac_.set_clipboard_png(one_pixel_png(2));
  EXPECT_TRUE(backend_.check_clipboard_for_image());
  EXPECT_EQ(mac_.osascript_calls(), "presence\nimage\npresence\nimage\npresence\nimage\n");
}

TEST_F(MacosBackendTest, ConcurrentImageReadsEachGetTheWholeFile) {
  const std::string png = one_pixel_png(3);
  mac_.set_slowly_written_png(png.substr(0, 20), png.substr(20));
  UsePathOnly path(fakes_);
  auto read = [] { return read_macos_clipboard_image(); };
  auto a = std::async(std::launch::async, read);
  auto b = std::async(std::launch::async, read);
  EXPECT_EQ(a.get(), png);
  EXPECT_EQ(b.get(), png);
}

TEST_F(MacosBackendTest, MarkdownFromPbpaste) {
  mac_.set_clipboard_text("# Answer\n- first point\n- second");
  UsePathOnly path(fakes_);
  Json hit = backend_.check_clipboard_for_markdown();
  ASSERT_TRUE(hit.is_object()) << hit.dump();
  EXPECT_EQ(hit["patterns"], Json::parse(R"(["header", "bullet"])"));
}

TEST_F(MacosBackendTest, TitleScansApplyTheMacosBrowserList) {
  mac_.set_windows(
      "41|Safari|ChatGPT - Safari, 42|Telegram|Telegram - Study group, "
      "43|firefox|x");
  UsePathOnly path(fakes_);
  EXPECT_EQ(backend_.scan_browser_tabs().dump(),
            Json::parse(R"({"ChatGPT": {"title": "ChatGPT - Safari", "browser": "safari",
                "keyword": "chatgpt"}})")
                .dump());
  EXPECT_EQ(backend_.scan_all_window_titles().dump(),
            Json::parse(R"({"ChatGPT": "ChatGPT - Safari", "Telegram":
                "Telegram - Study group"})")
                .dump());
}

TEST_F(MacosBackendTest, EmptyWindowScriptFallsBackToARunningSafari) {
  TempDir bin;
  fs::copy_file(*testing_support::find_on_path("sleep"), bin.path() / "Safari");
  ChildProcess safari(bin.path() / "Safari", {"Safari", "300"});
  UsePathOnly path(fakes_);
  std::vector<WindowEntry> windows;
  auto log = logged_messages([&] { windows = backend_.window_list(); });
  EXPECT_TRUE(log.empty());
  auto it = std::find_if(windows.begin(), windows.end(),
                         [&](const WindowEntry& w) { return w.pid == safari.pid(); });
  ASSERT_NE(it, windows.end());
  EXPECT_EQ(it->title, "Safari");
  EXPECT_EQ(it->title_lower, "safari");
  EXPECT_EQ(it->process, "safari");
}

// Bad input from each program: the operation's answer and its log lines.
struct BadInput {
  const char* what;
  std::function<void(MacosStandIns&, FakePrograms&)> arrange;
  // The back-end's answers: browser tab count, image check, markdown check is null.
  std::size_t tabs;
  bool image;
  bool markdown_null;
  std::vector<std::string> log_starts;
};

class MacosBadInput : public MacosBackendTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(MacosBadInput, TakesTheNeutralPathAndAScanCompletes) {
  const BadInput& c = GetParam();
  c.arrange(mac_, fakes_);
  UsePathOnly path(fakes_);
  std::vector<std::string> log;
  std::size_t tabs = 99;
  bool image = true;
  bool markdown_null = false;
  log = logged_messages([&] {
    tabs = backend_.scan_browser_tabs().size();
    image = backend_.check_clipboard_for_image();
    markdown_null = backend_.check_clipboard_for_markdown().is_null();
  });
  EXPECT_EQ(tabs, c.tabs) << c.what;
  EXPECT_EQ(image, c.image) << c.what;
  EXPECT_EQ(markdown_null, c.markdown_null) << c.what;
  ASSERT_EQ(log.size(), c.log_starts.size()) << c.what << ": " << ::testing::PrintToString(log);
  for (std::size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].rfind(c.log_starts[i], 0), 0u) << c.what << ": " << log[i];
  }

  Json scan;
  logged_messages([&] { scan = full_scan(); });
  for (const char* field :
       {"timestamp", "clean", "blocked_apps", "ai_tabs", "ai_extensions", "screenshot_detected",
        "screenshot_count", "markdown_paste", "markdown_paste_count", "violations"}) {
    EXPECT_TRUE(scan.contains(field)) << c.what << ": " << field;
  }
}

const std::string kWarnWindows = "  Warning: AppleScript window scan failed: ";

INSTANTIATE_TEST_SUITE_P(
    Cases, MacosBadInput,
    ::testing::Values(
        BadInput{"all three programs missing",
                 [](MacosStandIns&, FakePrograms& f) {
                   fs::remove(f.file("osascript"));
                   fs::remove(f.file("pbpaste"));
                 },
                 0,
                 false,
                 true,
                 {kWarnWindows + "program not found: osascript"}},
        BadInput{"non-zero exits",
                 [](MacosStandIns& m, FakePrograms&) {
                   m.set_windows("1|Safari|ChatGPT", 1);
                   m.set_presence("true");
                   m.set_image_output("");
                   m.set_clipboard_text("# Title\n- item\n- item", 1);
                 },
                 0,
                 false,
                 true,
                 {}},
        BadInput{"title with \", \" and \"|\", a non-numeric pid",
                 [](MacosStandIns& m, FakePrograms&) {
                   m.set_windows("x|Safari|Claude, 7|Safari|Ask ChatGPT, then | go, 8|Safari|");
                 },
                 1,
                 false,
                 true,
                 {}},
        BadInput{"TIFF only: presence true, the image script prints an empty line",
                 [](MacosStandIns& m, FakePrograms&) {
                   m.set_presence("true");
                   m.set_image_output("\n");
                 },
                 0,
                 false,
                 true,
                 {}},
        BadInput{"the image file vanished before the read",
                 [](MacosStandIns& m, FakePrograms&) {
                   m.set_presence(" true ");
                   m.set_clipboard_png(one_pixel_png(4));
                   m.make_image_file_vanish();
                 },
                 0,
                 false,
                 true,
                 {}},
        BadInput{"pbpaste prints nothing with status 0",
                 [](MacosStandIns& m, FakePrograms&) { m.set_clipboard_text(""); },
                 0,
                 false,
                 true,
                 {}},
        BadInput{"pbpaste prints text that is not UTF-8",
                 [](MacosStandIns& m, FakePrograms&) { m.set_clipboard_text("# A\xff\n- b\n- c"); },
                 0,
                 false,
                 false,
                 {}}));

// The four program runs of a scan hang; run side by side, so the test waits for the longest
// time-out only.
TEST_F(MacosBackendTest, ProgramsPastTheirTimeOutGiveNeutralAnswers) {
  for (const char* what : {"windows", "presence", "image", "pbpaste"}) mac_.make_hang(what);
  UsePathOnly path(fakes_);
  std::vector<std::string> log = logged_messages([&] {
    auto windows = std::async(std::launch::async, [&] { return backend_.window_list(); });
    auto presence = std::async(std::launch::async, [] { return macos_clipboard_has_image(); });
    auto image = std::async(std::launch::async, [] { return read_macos_clipboard_image(); });
    auto text = std::async(std::launch::async, [] { return read_macos_clipboard_text(); });
    EXPECT_FALSE(presence.get());
    EXPECT_EQ(image.get(), std::nullopt);
    EXPECT_EQ(text.get(), std::nullopt);
    for (const WindowEntry& w : windows.get()) EXPECT_EQ(w.title_lower, w.process) << "fallback";
  });
  ASSERT_EQ(log.size(), 1u);
  EXPECT_THAT(log[0], HasSubstr(kWarnWindows + "command 'osascript -e"));
}

}  // namespace
}  // namespace vantorix
