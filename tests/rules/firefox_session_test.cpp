#include <lz4.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "rules/firefox_session.h"
#include "rules/moz_lz4.h"
#include "support/test_paths.h"

namespace vantorix {
namespace {

std::string fixture(const char* name) {
  std::ifstream in(
      testing_support::source_dir().string() + "/tests/platforms/fixtures/browsers/" + name,
      std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Packs text as Firefox does: magic, unpacked size, one LZ4 block.
std::string moz_lz4(const std::string& text) {
  std::string block(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(text.size()))),
                    '\0');
  const int n = LZ4_compress_default(text.data(), block.data(), static_cast<int>(text.size()),
                                     static_cast<int>(block.size()));
  std::string out("mozLz40\0", 8);
  for (int i = 0; i < 4; ++i) out += static_cast<char>((text.size() >> (8 * i)) & 0xff);
  return out + block.substr(0, static_cast<std::size_t>(n));
}

std::string describe(const SessionTabs& s) {
  std::string out;
  for (const SessionTab& t : s.tabs) out += t.host + "|" + t.title + ";";
  return out;
}

// Captured from Debian's Firefox ESR 153 with a fresh profile while it ran: the exam page and a
// page titled "ChatGPT" behind it.
TEST(FirefoxSession, ReadsTheCapturedRecoveryFile) {
  const MozLz4Text text = read_moz_lz4(fixture("firefox/recovery.jsonlz4"), 64 << 20);
  ASSERT_FALSE(text.error) << *text.error;
  const SessionTabs s = read_firefox_session(text.text);
  ASSERT_FALSE(s.error) << *s.error;
  EXPECT_EQ(describe(s), "127.0.0.1|Exam – Question 1;127.0.0.1|ChatGPT;");
}

TEST(FirefoxSession, EachTabShowsItsCurrentEntryOnly) {
  const std::string json = R"({
    "version": ["sessionrestore", 1],
    "windows": [
      {"tabs": [
        {"entries": [{"url": "https://exam.example.edu/", "title": "Exam"},
                     {"url": "https://chatgpt.com/c/1?x=y", "title": "ChatGPT",
                      "children": [{"url": "https://frame.example/", "title": "frame"}]}],
         "index": 2},
        {"entries": [{"url": "about:newtab", "title": "New Tab"}], "index": 1},
        {"entries": [{"url": "https://a.example/", "title": "A"},
                     {"url": "https://b.example/", "title": "B"}]},
        {"entries": [{"url": "https://c.example/", "title": "C"}], "index": 7},
        {"entries": []}
      ],
      "_closedTabs": [{"state": {"entries": [{"url": "https://closed.example/", "title": "x"}]}}]}
    ],
    "_closedWindows": [{"tabs": [{"entries": [{"url": "https://old.example/", "title": "Old"}],
                                  "index": 1}]}]
  })";
  EXPECT_EQ(describe(read_firefox_session(json)),
            "chatgpt.com|ChatGPT;|New Tab;b.example|B;c.example|C;");
}

// The sidebar panels shown: each open window's, once; never a closed window's or a panel shut.
TEST(FirefoxSession, OpenSidebarPanelsOfOpenWindows) {
  const std::string json = R"({
    "windows": [
      {"sidebar": {"command": "viewGenaiChatSidebar", "panelOpen": true, "launcherVisible": true},
       "tabs": []},
      {"tabs": [], "sidebar": {"panelOpen": true, "command": "viewBookmarksSidebar"}},
      {"sidebar": {"command": "viewHistorySidebar", "panelOpen": false}},
      {"sidebar": {"command": "viewGenaiChatSidebar", "panelOpen": true}},
      {"sidebar": {"command": "", "panelOpen": true}},
      {"sidebar": {"command": 3, "panelOpen": "true", "x": {"command": "inner", "panelOpen": true}}},
      {"extra": {"sidebar": {"command": "nested", "panelOpen": true}}}
    ],
    "_closedWindows": [{"sidebar": {"command": "viewClosedSidebar", "panelOpen": true}}]
  })";
  const FirefoxSession s = read_firefox_session(json);
  ASSERT_FALSE(s.error) << *s.error;
  EXPECT_EQ(s.open_sidebars,
            (std::vector<std::string>{"viewGenaiChatSidebar", "viewBookmarksSidebar"}));
}

TEST(FirefoxSession, OddTypesArePassedOverAndBadTextNamed) {
  EXPECT_EQ(describe(read_firefox_session(
                R"({"windows": [{"tabs": [{"entries": [{"url": 5, "title": ["x"]}], "index": "1"},
                                          7, "tab", {"entries": {"url": "https://x.example/"}}]},
                                 {"tabs": {}}, 3]})")),
            "|;");
  EXPECT_EQ(describe(read_firefox_session(R"({"windows": 1})")), "");
  EXPECT_EQ(describe(read_firefox_session(R"([1, 2])")), "");
  EXPECT_TRUE(read_firefox_session("").error);
  EXPECT_TRUE(read_firefox_session(R"({"windows": [{"tabs": [)").error);
  EXPECT_TRUE(read_firefox_session("{\"windows\": \"\xff\"}").error);
}

// A tab whose entry holds a member nested `depth` levels deep in all (the entry itself is the
// seventh level).
std::string session_nested(int depth) {
  const int extra = depth - 7;
  return R"({"windows": [{"tabs": [{"entries": [{"url": "https://chatgpt.com/", "title": "C",
           "extra": )" +
         std::string(static_cast<std::size_t>(extra), '[') +
         std::string(static_cast<std::size_t>(extra), ']') + "}]}]}]}";
}

TEST(FirefoxSession, NestingIsCappedAt128Levels) {
  const SessionTabs at_cap = read_firefox_session(session_nested(kMaxFirefoxSessionDepth));
  ASSERT_FALSE(at_cap.error) << *at_cap.error;
  EXPECT_EQ(describe(at_cap), "chatgpt.com|C;");
  const SessionTabs over = read_firefox_session(session_nested(kMaxFirefoxSessionDepth + 1));
  EXPECT_EQ(over.error, "not JSON: nested too deeply");
  EXPECT_TRUE(over.tabs.empty());
}

// The hostile file at the caps: a 32 MiB-capped file that unpacks to 64 MiB of '[' (it packs
// to about 257 KiB) ends at the cap with a reason, not with a frame per bracket.
TEST(FirefoxSession, AFileOfBracketsAtTheSizeCapIsRefused) {
  const std::size_t text_cap = std::size_t{64} << 20;
  const std::string packed = moz_lz4(std::string(text_cap, '['));
  EXPECT_LT(packed.size(), std::size_t{300} << 10);
  MozLz4Text text = read_moz_lz4(packed, text_cap);
  ASSERT_FALSE(text.error) << *text.error;
  const SessionTabs s = read_firefox_session(text.text);
  EXPECT_EQ(s.error, "not JSON: nested too deeply");
  EXPECT_TRUE(s.tabs.empty());
}

TEST(MozLz4, UnpacksWhatFirefoxPacks) {
  const std::string text =
      R"({"windows": [{"tabs": [{"entries": [{"url": "https://x.example/"}]}]}]})";
  const MozLz4Text out = read_moz_lz4(moz_lz4(text), 1 << 20);
  ASSERT_FALSE(out.error);
  EXPECT_EQ(out.text, text);
}

TEST(MozLz4, RefusesBadFramesAndSizesOverTheLimit) {
  const std::string good = moz_lz4(std::string(1000, 'a'));
  EXPECT_EQ(*read_moz_lz4("", 1 << 20).error, "not a mozLz4 file");
  EXPECT_EQ(*read_moz_lz4("mozLz40", 1 << 20).error, "not a mozLz4 file");
  EXPECT_EQ(*read_moz_lz4("mozLz41" + good.substr(7), 1 << 20).error, "not a mozLz4 file");
  // The declared size is checked before any memory is taken for it.
  std::string huge = good;
  huge[8] = huge[9] = huge[10] = huge[11] = '\xff';
  EXPECT_EQ(*read_moz_lz4(huge, 64 << 20).error, "unpacked size 4294967295 bytes over the limit");
  EXPECT_TRUE(read_moz_lz4(good, 999).error);
  // A truncated block and a size that does not match the block.
  EXPECT_EQ(*read_moz_lz4(good.substr(0, good.size() - 3), 1 << 20).error, "damaged LZ4 block");
  std::string smaller = good;
  smaller[8] = static_cast<char>(0xe7);  // 999 instead of 1000
  smaller[9] = 0x03;
  EXPECT_EQ(*read_moz_lz4(smaller, 1 << 20).error, "damaged LZ4 block");
  std::string larger = good;
  larger[8] = static_cast<char>(0xe9);  // 1001
  EXPECT_EQ(*read_moz_lz4(larger, 1 << 20).error, "damaged LZ4 block");
}

}  // namespace
}  // namespace vantorix
