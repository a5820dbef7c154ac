#include "rules/snss_session.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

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

// Builds session files command by command, as the browser writes them.
class SnssWriter {
 public:
  explicit SnssWriter(std::int32_t version = 3) {
    bytes_ = "SNSS";
    i32(bytes_, version);
  }
  SnssWriter& navigation(std::int32_t tab, std::int32_t index, const std::string& url,
                         const std::u16string& title) {
    std::string p;
    i32(p, tab);
    i32(p, index);
    i32(p, static_cast<std::int32_t>(url.size()));
    p += url;
    pad(p);
    i32(p, static_cast<std::int32_t>(title.size()));
    for (char16_t c : title) {
      p += static_cast<char>(c & 0xff);
      p += static_cast<char>(c >> 8);
    }
    pad(p);
    std::string pickle;
    i32(pickle, static_cast<std::int32_t>(p.size()));
    return command(6, pickle + p);
  }
  SnssWriter& fields(std::uint8_t id, std::initializer_list<std::int32_t> values) {
    std::string p;
    for (std::int32_t v : values) i32(p, v);
    return command(id, p);
  }
  SnssWriter& command(std::uint8_t id, const std::string& payload) {
    const std::size_t size = payload.size() + 1;
    bytes_ += static_cast<char>(size & 0xff);
    bytes_ += static_cast<char>(size >> 8);
    bytes_ += static_cast<char>(id);
    bytes_ += payload;
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  static void i32(std::string& s, std::int32_t v) {
    for (int i = 0; i < 4; ++i)
      s += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xff);
  }
  static void pad(std::string& s) {
    while (s.size() % 4) s += '\0';
  }
  std::string bytes_;
};

constexpr std::uint8_t kSetTabWindow = 0, kSelected = 7, kTabClosed = 16, kWindowClosed = 17,
                       kPruned = 24;

std::string describe(const SessionTabs& s) {
  std::string out;
  for (const SessionTab& t : s.tabs) out += t.host + "|" + t.title + ";";
  return out;
}

// Captured from Debian's Chromium 156 with a fresh profile: an exam page and, behind it, a page
// titled "ChatGPT", both on a local server; each page set its title and then its address
// (history.replaceState), which makes the browser write the title to the file.
TEST(SnssSession, ReadsTheCapturedChromiumSession) {
  const SessionTabs s =
      read_snss_session(fixture("chromium/Default/Sessions/Session_13441895725692030"));
  ASSERT_FALSE(s.error) << *s.error;
  EXPECT_EQ(describe(s), "127.0.0.1|Exam – Question 1;127.0.0.1|ChatGPT;");
}

TEST(SnssSession, EncryptedAndForeignFilesAreNamed) {
  // The same browser's encrypted copy (Sessions_Encrypted).
  const SessionTabs encrypted = read_snss_session(fixture("chromium_encrypted_session"));
  ASSERT_TRUE(encrypted.error);
  EXPECT_EQ(*encrypted.error, "encrypted session file");
  EXPECT_EQ(*read_snss_session("").error, "not a session file");
  EXPECT_EQ(*read_snss_session("SNSS\x03\x00").error, "not a session file");
  EXPECT_EQ(*read_snss_session("{\"windows\":[]}").error, "not a session file");
  EXPECT_EQ(*read_snss_session(std::string("SNSS\x09\0\0\0", 8)).error,
            "unknown session file version 9");
}

TEST(SnssSession, EachTabShowsItsSelectedEntry) {
  SnssWriter w;
  w.navigation(1, 0, "https://exam.example.edu/q/1", u"Exam")
      .navigation(1, 1, "https://chat.openai.com/c/abc?secret=1", u"ChatGPT")
      .fields(kSelected, {1, 1})
      .navigation(2, 0, "https://www.google.com/search?q=answers", u"answers - Google")
      .navigation(2, 1, "https://claude.ai/new", u"Claude")
      .fields(kSelected, {2, 0});
  EXPECT_EQ(describe(read_snss_session(w.bytes())),
            "chat.openai.com|ChatGPT;www.google.com|answers - Google;");
}

TEST(SnssSession, ClosedTabsAndWindowsDropOut) {
  SnssWriter w;
  w.fields(kSetTabWindow, {100, 1})
      .fields(kSetTabWindow, {100, 2})
      .fields(kSetTabWindow, {200, 3})
      .navigation(1, 0, "https://exam.example.edu/", u"Exam")
      .navigation(2, 0, "https://chatgpt.com/", u"ChatGPT")
      .navigation(3, 0, "https://gemini.google.com/", u"Gemini")
      .fields(kWindowClosed, {200, 0, 0, 0})
      .fields(kTabClosed, {2, 0, 0, 0});
  EXPECT_EQ(describe(read_snss_session(w.bytes())), "exam.example.edu|Exam;");
}

// Closing a window is noted, not walked: a tab placed in that window id afterwards is open, and
// a tab of the closed window that gets a new entry later comes back as a new tab.
TEST(SnssSession, AClosedWindowClosesOnlyTheTabsItHeldThen) {
  SnssWriter w;
  w.fields(kSetTabWindow, {100, 1})
      .fields(kSetTabWindow, {100, 2})
      .navigation(1, 0, "https://exam.example.edu/", u"Exam")
      .navigation(2, 0, "https://old.example/", u"Old")
      .fields(kWindowClosed, {100})
      .fields(kSetTabWindow, {100, 3})  // the id is used again for a new window
      .navigation(3, 0, "https://chatgpt.com/", u"ChatGPT")
      .navigation(1, 1, "https://claude.ai/", u"Claude")
      .fields(kSelected, {2, 0});  // no entry since the close: not shown
  EXPECT_EQ(describe(read_snss_session(w.bytes())), "chatgpt.com|ChatGPT;claude.ai|Claude;");
}

// A file with tens of thousands of tabs and as many window-closed records: each record closes
// what it names and nothing else.
TEST(SnssSession, ManyWindowClosedRecordsGiveTheOpenTabs) {
  constexpr int kTabs = 40000;
  SnssWriter w;
  for (int t = 0; t < kTabs; ++t) {
    w.fields(kSetTabWindow, {t % 2 == 0 ? 1 : 2, t});
    w.navigation(t, 0, t == kTabs - 1 ? "https://chatgpt.com/" : "https://a.example/", u"T");
  }
  for (int k = 0; k < kTabs; ++k) w.fields(kWindowClosed, {1000 + k});
  w.fields(kWindowClosed, {1});
  const SessionTabs s = read_snss_session(w.bytes());
  ASSERT_FALSE(s.error);
  ASSERT_EQ(s.tabs.size(), static_cast<std::size_t>(kTabs / 2));
  EXPECT_EQ(s.tabs.back().host, "chatgpt.com");
}

// Entries far past any a browser keeps (it keeps 50 a tab) are passed over, so pruning touches a
// bounded number of entries however long the file.
TEST(SnssSession, EntryIndexesPastTheBoundArePassedOver) {
  SnssWriter w;
  w.navigation(1, 0, "https://exam.example.edu/", u"Exam")
      .navigation(1, 127, "https://chatgpt.com/", u"ChatGPT")
      .navigation(1, 128, "https://claude.ai/", u"Claude")
      .navigation(2, 100000, "https://gemini.google.com/", u"Gemini");
  for (int k = 0; k < 50000; ++k) w.fields(kPruned, {1, 1, 0}).fields(kPruned, {1, 200, 5});
  w.fields(kPruned, {1, 1, 26});  // 127 becomes 101
  w.fields(kSelected, {1, 101});
  EXPECT_EQ(describe(read_snss_session(w.bytes())), "chatgpt.com|ChatGPT;");
}

TEST(SnssSession, PrunedHistoryMovesTheSelection) {
  SnssWriter w;
  w.navigation(1, 0, "https://a.example/", u"A")
      .navigation(1, 1, "https://b.example/", u"B")
      .navigation(1, 2, "https://c.example/", u"C")
      .fields(kSelected, {1, 2})
      .fields(kPruned, {1, 0, 1});  // the first entry goes: C is now index 1
  EXPECT_EQ(describe(read_snss_session(w.bytes())), "c.example|C;");
}

TEST(SnssSession, TitlesAreUtf16WithSurrogatesAndBadUnitsReplaced) {
  SnssWriter w;
  w.navigation(1, 0, "https://x.example/", u"Quiz \U0001F600 \u00e9")
      .navigation(2, 0, "https://y.example/", std::u16string(u"bad ") + char16_t(0xD800) + u"!");
  EXPECT_EQ(describe(read_snss_session(w.bytes())),
            "x.example|Quiz \xF0\x9F\x98\x80 \xC3\xA9;y.example|bad \xEF\xBF\xBD!;");
}

TEST(SnssSession, ACommandCutOffAtTheEndKeepsWhatCameBefore) {
  SnssWriter w;
  w.navigation(1, 0, "https://exam.example.edu/", u"Exam")
      .navigation(2, 0, "https://chatgpt.com/", u"ChatGPT");
  const std::string whole = w.bytes();
  // Cut inside the second command: the first tab stays.
  const SessionTabs cut = read_snss_session(whole.substr(0, whole.size() - 5));
  ASSERT_FALSE(cut.error);
  EXPECT_EQ(describe(cut), "exam.example.edu|Exam;");
  // Every prefix reads without a fault and never shows more tabs than the whole.
  for (std::size_t n = 0; n <= whole.size(); ++n) {
    EXPECT_LE(read_snss_session(whole.substr(0, n)).tabs.size(), 2u) << n;
  }
}

TEST(SnssSession, HostilePayloadsAreSkipped) {
  SnssWriter w;
  // An address length far past the payload, a negative title length, an empty payload.
  std::string huge;
  for (std::int32_t v : {8, 1, 0, 0x7fffffff}) {
    for (int i = 0; i < 4; ++i)
      huge += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xff);
  }
  w.command(6, huge).command(6, "").command(7, "x").fields(24, {1, 0x7fffffff, 0x7fffffff});
  w.navigation(5, 0, "https://ok.example/", u"OK");
  w.fields(6, {0, 9, 0, 4, 0x41414141, -1});
  const SessionTabs s = read_snss_session(w.bytes());
  ASSERT_FALSE(s.error);
  EXPECT_EQ(describe(s), "ok.example|OK;|;");
}

}  // namespace
}  // namespace vantorix
