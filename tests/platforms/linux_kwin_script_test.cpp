// The KWin listing script and its reply: the script run by node against stand-ins of Plasma 5's
// and Plasma 6's scripting API, and the reply's parser on good, broken and hostile answers.
#include "platforms/linux/kwin_script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <stdexcept>

#include "core/utf8.h"
#include "platforms/process_runner.h"
#include "support/fake_programs.h"
#include "support/temp_dir.h"

namespace vantorix {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// Plasma 5 (QtScript): workspace.clientList(), numScreens and clientArea; Plasma 6:
// workspace.windowList() and workspace.screens. Both with a caption that has a lone surrogate,
// one of 10,000 characters and a window without a caption. The stand-in `callDBus` prints what
// the script sent; any other call on a window or the workspace throws.
constexpr const char* kPlasma5 = R"js(
var KWin = {ScreenArea: 7};
function win(caption, pid, cls, id) {
  return {caption: caption, pid: pid, resourceClass: cls, desktopFileName: cls, internalId: id};
}
var workspace = {
  clientList: function () {
    return [win("ChatGPT - Mozilla Firefox", 4242, "firefox", "{a}"),
            win("bad \ud800 title", 7, "foot", "{b}"),
            win(new Array(10001).join("x"), 8, "long", "{c}"),
            win("", 9, "plasmashell", "{d}")];
  },
  numScreens: 2,
  clientArea: function (area, screen, desktop) {
    if (area !== 7) throw "wrong area";
    return {x: screen * 1920, y: 0, width: 1920, height: 1080};
  }
};
)js";

constexpr const char* kPlasma6 = R"js(
var workspace = {
  windowList: function () {
    return [{caption: "Claude", pid: 77, resourceClass: "org.kde.konsole",
             desktopFileName: "org.kde.konsole", internalId: "{e}"}];
  },
  clientList: function () { throw "Plasma 6 has no clientList"; },
  screens: [{name: "DP-1", geometry: {x: 0, y: 0, width: 2560, height: 1440}},
            {name: "HDMI-A-1", geometry: {x: 0, y: 0, width: 2560, height: 1440}}]
};
)js";

constexpr const char* kCallDbus = R"js(
var calls = 0;
function callDBus(service, path, iface, method, text) {
  calls++;
  console.log(JSON.stringify([service, path, iface, method]));
  console.log(text);
}
)js";

// Runs the script under node after `api`; its output lines. Empty when node is missing.
std::optional<std::vector<std::string>> run_script(const std::string& api) {
  if (!testing_support::find_on_path("node")) return std::nullopt;
  testing_support::TempDir dir;
  const auto file = dir.path() / "script.js";
  std::ofstream(file) << api << kCallDbus << kwin_listing_script(":1.42")
                      << "\nif (calls !== 1) throw 'callDBus called ' + calls + ' times';\n";
  RunResult r = run_program({"node", file.string()}, 30s);
  EXPECT_TRUE(r.ok()) << r.output;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < r.output.size()) {
    std::size_t end = r.output.find('\n', start);
    lines.push_back(r.output.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

TEST(KwinScript, Plasma5ListsWindowsAndScreensInOneAnswer) {
  auto lines = run_script(kPlasma5);
  if (!lines) GTEST_SKIP() << "node is not installed";
  ASSERT_EQ(lines->size(), 2u);
  EXPECT_EQ((*lines)[0], std::string(R"([":1.42","/org/vantorix/Agent/KWinListing",)") +
                             R"("org.vantorix.Agent.KWinListing","Listing"])");
  KwinListing listing = parse_kwin_listing((*lines)[1]);
  ASSERT_EQ(listing.windows.size(), 3u) << "the window without a caption is left out";
  EXPECT_EQ(listing.windows[0], (ListedWindow{"{a}", "ChatGPT - Mozilla Firefox", 4242}));
  EXPECT_EQ(listing.windows[1].title, "bad \xEF\xBF\xBD title") << "lone surrogate replaced";
  EXPECT_EQ(listing.windows[2].title, std::string(kMaxKwinCaption, 'x'));
  EXPECT_EQ(listing.windows[2].pid, 8);
  ASSERT_EQ(listing.outputs.size(), 2u);
  EXPECT_EQ(listing.outputs[1], (MonitorEntry{"screen 1", 1920, 0, 1920, 1080, false, 1, ""}));
  EXPECT_TRUE(listing.problems.empty());
}

TEST(KwinScript, Plasma6UsesWindowListAndNamedScreens) {
  auto lines = run_script(kPlasma6);
  if (!lines) GTEST_SKIP() << "node is not installed";
  ASSERT_EQ(lines->size(), 2u);
  KwinListing listing = parse_kwin_listing((*lines)[1]);
  ASSERT_EQ(listing.windows.size(), 1u);
  EXPECT_EQ(listing.windows[0], (ListedWindow{"{e}", "Claude", 77}));
  DisplayLayout layout;
  layout.monitors = listing.outputs;
  EXPECT_EQ(layout.count(), 2);
  EXPECT_TRUE(layout.mirrored()) << "two screens with one rectangle show one picture";
}

TEST(KwinScript, OnlyReadsTheWorkspace) {
  const std::string script = kwin_listing_script(":1.7");
  // The workspace members it touches, and nothing assigned to a window or the workspace.
  std::set<std::string> used;
  std::regex member(R"(workspace\.(\w+))");
  for (auto it = std::sregex_iterator(script.begin(), script.end(), member);
       it != std::sregex_iterator(); ++it) {
    used.insert((*it)[1]);
  }
  EXPECT_EQ(used, (std::set<std::string>{"windowList", "clientList", "screens", "numScreens",
                                         "clientArea"}));
  EXPECT_FALSE(std::regex_search(script, std::regex(R"((\bw|workspace[^;]*)\.\w+\s*=[^=])")));
  EXPECT_THAT(script, HasSubstr(R"(var SERVICE = ":1.7";)"));
}

std::string reply_with(const std::string& windows) {
  return R"({"windows": )" + windows + R"(, "outputs": []})";
}

TEST(KwinListingReply, BrokenAnswersThrow) {
  const std::string cases[] = {
      "",                            // nothing
      "{\"windows\": [",             // cut short
      "[]",                          // not an object
      R"({"outputs": []})",          // no window list
      R"({"windows": {"a": 1}})",    // not a list
      R"({"windows": ["\ud800"]})",  // an escaped lone surrogate
      std::string(kMaxKwinReplyBytes + 1, ' '),
  };
  for (const auto& text : cases) {
    EXPECT_THROW(parse_kwin_listing(text), std::runtime_error) << text.substr(0, 40);
  }
}

TEST(KwinListingReply, UnreadableEntriesAreSkippedAndNamed) {
  KwinListing l =
      parse_kwin_listing(reply_with(R"([{"caption": "ok", "pid": 5, "id": "{1}"}, 7, {"pid": 3},
                     {"caption": 12}, {"caption": "no pid"}, {"caption": "pid zero", "pid": 0},
                     {"caption": "float pid", "pid": 6.0}])"));
  ASSERT_EQ(l.windows.size(), 4u);
  EXPECT_EQ(l.windows[0], (ListedWindow{"{1}", "ok", 5}));
  EXPECT_EQ(l.windows[1].pid, std::nullopt);
  EXPECT_EQ(l.windows[2].pid, std::nullopt);
  EXPECT_EQ(l.windows[3].pid, 6);
  EXPECT_EQ(l.problems, (std::vector<std::string>{"3 window entries unreadable"}));
}

TEST(KwinListingReply, InvalidUtf8AndLongCaptionsAreKeptReadable) {
  const std::string caption = "Chat\xC3(GPT " + std::string(10000, 'y');
  KwinListing l =
      parse_kwin_listing(reply_with(R"([{"caption": ")" + caption + R"(", "pid": 1}])"));
  ASSERT_EQ(l.windows.size(), 1u);
  EXPECT_EQ(code_point_count(l.windows[0].title), kMaxKwinCaption);
  EXPECT_EQ(l.windows[0].title.substr(0, 11), "Chat\xEF\xBF\xBD(GPT");
}

TEST(KwinListingReply, AHugeListIsCutAndSaidSo) {
  std::string windows = "[";
  for (int i = 0; i < 5000; ++i) {
    windows +=
        (i ? "," : "") + std::string(R"({"caption": "w)") + std::to_string(i) + R"(", "pid": 1})";
  }
  KwinListing l = parse_kwin_listing(reply_with(windows + "]"));
  EXPECT_EQ(l.windows.size(), kMaxKwinWindows);
  EXPECT_EQ(l.windows.back().title, "w" + std::to_string(kMaxKwinWindows - 1));
  EXPECT_EQ(l.problems, (std::vector<std::string>{"window list cut to 2000 windows"}));
}

TEST(KwinListingReply, AScriptErrorIsAProblemNotAFailure) {
  KwinListing l = parse_kwin_listing(R"({"windows": [], "outputs": [{"name": "x", "x": 0,
      "y": 0, "width": 0, "height": 10}], "error": "TypeError: workspace is undefined"})");
  EXPECT_TRUE(l.windows.empty());
  EXPECT_TRUE(l.outputs.empty()) << "an output without a size is no display";
  EXPECT_EQ(l.problems,
            (std::vector<std::string>{
                "the script could not list windows: TypeError: workspace is undefined"}));
}

}  // namespace
}  // namespace vantorix
