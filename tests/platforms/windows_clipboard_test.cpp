// The Windows clipboard checks against the in-memory Win32 fake, which ties an open clipboard
// to the thread that opened it as the system does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "core/state.h"
#include "platforms/windows/windows_backend.h"
#include "support/captured_log.h"
#include "support/fake_win32_api.h"

namespace vantorix {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::FakeWin32Api;
using testing_support::logged_messages;

constexpr unsigned kPng = 0xC0F0;  // a registered format such as "PNG"
const std::string kMarkdown = "# Title\n- one point\n";

struct ClipboardTest : ::testing::Test {
  FakeWin32Api api;
  WindowsBackend backend{api, [] { return false; }, 0.2};

  void SetUp() override { state().reset_session(); }
  void TearDown() override {
    // Every call after the opening came from the opening thread, and nothing stays open.
    EXPECT_EQ(api.wrong_thread_calls(), 0);
    EXPECT_FALSE(api.clipboard_open());
  }
};

TEST_F(ClipboardTest, UnicodeTextGoesToTheMarkdownRuleOnce) {
  api.clipboard = {{Win32Api::kUnicodeText, kMarkdown}};
  Json hit = backend.check_clipboard_for_markdown();
  ASSERT_TRUE(hit.is_object());
  EXPECT_EQ(hit["patterns"], Json::array({"header", "bullet"}));
  EXPECT_EQ(hit["text_preview"], kMarkdown);
  EXPECT_TRUE(backend.check_clipboard_for_markdown().is_null());  // judged before
  EXPECT_EQ(api.texts_read(), 2);

  api.clipboard = {{Win32Api::kDib, "image"}};  // no text: nothing is read
  EXPECT_TRUE(backend.check_clipboard_for_markdown().is_null());
  EXPECT_EQ(api.texts_read(), 2);
  EXPECT_EQ(api.clipboard_openings(), 3);
}

TEST_F(ClipboardTest, AnImageCountsWhenItsDibDataCanBeRead) {
  struct Case {
    const char* what;
    std::map<unsigned, std::optional<std::string>> formats;
    bool counted;
  };
  const Case cases[] = {
      {"DIB", {{Win32Api::kDib, "dib-1"}}, true},
      {"bitmap, converted to DIB on request",
       {{Win32Api::kBitmap, "x"}, {Win32Api::kDib, "dib-2"}},
       true},
      {"bitmap whose DIB read fails", {{Win32Api::kBitmap, "x"}}, false},
      {"DIBV5 alone, no DIB data", {{Win32Api::kDibV5, "v5"}}, false},
      {"DIB offered but unreadable", {{Win32Api::kDib, std::nullopt}}, false},
      {"empty DIB", {{Win32Api::kDib, ""}}, false},
      {"PNG only", {{kPng, "png"}}, false},
      {"text only", {{Win32Api::kUnicodeText, "hello world"}}, false},
      {"the same DIB again", {{Win32Api::kDib, "dib-2"}}, false},
      {"1000 bytes and more", {{Win32Api::kDib, std::string(1000, 'a') + "x"}}, true},
      {"the same first 1000 bytes", {{Win32Api::kDib, std::string(1000, 'a') + "y"}}, false},
  };
  for (const Case& c : cases) {
    api.clipboard = c.formats;
    bool counted = true;
    EXPECT_THAT(logged_messages([&] { counted = backend.check_clipboard_for_image(); }), IsEmpty())
        << c.what;
    EXPECT_EQ(counted, c.counted) << c.what;
  }
}

TEST_F(ClipboardTest, FailedOpeningsAreLoggedThreeInARowAndCountAgainAfterASuccess) {
  api.clipboard = {{Win32Api::kUnicodeText, "plain text, no markdown"}};
  api.clipboard_held_elsewhere = true;
  const std::string warning = "  Warning: Clipboard open failed: [WinError 5] fake failure";
  std::vector<std::string> lines = logged_messages([&] {
    for (int scan = 0; scan < 2; ++scan) {  // one scan opens twice
      EXPECT_FALSE(backend.check_clipboard_for_image());
      EXPECT_TRUE(backend.check_clipboard_for_markdown().is_null());
    }
  });
  EXPECT_THAT(lines, ElementsAre(warning, warning, warning));
  EXPECT_EQ(backend.clipboard().consecutive_failures(), 4);

  api.clipboard_held_elsewhere = false;
  EXPECT_THAT(logged_messages([&] { backend.check_clipboard_for_image(); }), IsEmpty());
  EXPECT_EQ(backend.clipboard().consecutive_failures(), 0);
  api.clipboard_held_elsewhere = true;
  EXPECT_THAT(logged_messages([&] { backend.check_clipboard_for_markdown(); }),
              ElementsAre(warning));
}

// Waits for the fake's opening thread, which runs on after the check gave up.
void wait_for_openings(const FakeWin32Api& api, int n) {
  for (int i = 0; i < 500 && (api.clipboard_openings() < n || api.clipboard_open()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TEST_F(ClipboardTest, AnOpeningThatHangsCostsTheTimeOutAndIsClosedWhenItSucceedsLate) {
  api.clipboard = {{Win32Api::kDib, "late image"}};
  api.block_openings();
  std::vector<std::string> lines = logged_messages([&] {
    EXPECT_FALSE(backend.check_clipboard_for_image());
    EXPECT_TRUE(backend.check_clipboard_for_markdown().is_null());
  });
  EXPECT_THAT(lines, ElementsAre("  Warning: Clipboard deadlock detected (timeout=0.2s)",
                                 "  Warning: Clipboard deadlock detected (timeout=0.2s)"));
  api.release_openings();
  wait_for_openings(api, 2);
  // Both late openings succeeded and were closed at once, without reading anything.
  EXPECT_EQ(api.clipboard_openings(), 2);
  EXPECT_EQ(api.texts_read(), 0);
  // The image was never seen: it counts when the clipboard opens in time.
  EXPECT_TRUE(backend.check_clipboard_for_image());
}

// A read that hangs (an owner rendering delayed data) is released only after the check has
// answered: a check that waited for it would take the fake's five seconds and then judge the
// data.
TEST_F(ClipboardTest, AReadThatHangsCostsTheTimeOutAndItsLateThreadClosesTheClipboard) {
  struct Case {
    const char* what;
    std::function<bool(WindowsBackend&)> judged;  // the check found what is on the clipboard
  };
  const Case cases[] = {
      {"image", [](WindowsBackend& b) { return b.check_clipboard_for_image(); }},
      {"text", [](WindowsBackend& b) { return b.check_clipboard_for_markdown().is_object(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state().reset_session();
    api.clipboard = {{Win32Api::kUnicodeText, kMarkdown}, {Win32Api::kDib, "slow image"}};
    api.hang_reads(std::chrono::seconds(5));
    const int openings = api.clipboard_openings();
    bool judged = true;
    EXPECT_THAT(logged_messages([&] { judged = c.judged(backend); }),
                ElementsAre("  Warning: Clipboard deadlock detected (timeout=0.2s)"));
    EXPECT_FALSE(judged);
    EXPECT_EQ(backend.clipboard().consecutive_failures(), 1);
    api.release_reads();
    wait_for_openings(api, openings + 1);
    EXPECT_FALSE(api.clipboard_open());
    // What the late thread copied was dropped, not judged: the next check still finds it new.
    EXPECT_THAT(logged_messages([&] { judged = c.judged(backend); }), IsEmpty());
    EXPECT_TRUE(judged);
    EXPECT_EQ(backend.clipboard().consecutive_failures(), 0);
  }
}

// Some 50 MB of text, with characters outside the BMP throughout and the markdown only at its
// end: it is copied whole, converted after the closing and judged as one text.
TEST_F(ClipboardTest, FiftyMegabytesOfTextAreCopiedWholeAndJudged) {
  std::string text;
  const std::string filler = "ab\xF0\x9F\x98\x80 ";  // "ab😀 ": pairs land on every boundary
  text.reserve(50u << 20);
  while (text.size() < (50u << 20)) text += filler;
  text += "\n# Heading\n- point\n";
  api.clipboard = {{Win32Api::kUnicodeText, text}};
  // The fake's own encoding of 50 MB is no part of what is measured here.
  WindowsBackend patient(
      api, [] { return false; }, 600.0);
  Json hit;
  EXPECT_THAT(logged_messages([&] { hit = patient.check_clipboard_for_markdown(); }), IsEmpty());
  ASSERT_TRUE(hit.is_object());
  EXPECT_EQ(hit["patterns"], Json::array({"header", "bullet"}));
  std::string preview;
  for (int i = 0; i < 25; ++i) preview += filler;  // 100 code points
  EXPECT_EQ(hit["text_preview"], preview + "...");
  EXPECT_EQ(api.texts_read(), 1);
}

TEST_F(ClipboardTest, TheDefaultTimeOutIsTwoSecondsAndNamedSo) {
  WindowsBackend standard(api, [] { return false; });
  api.block_openings();
  EXPECT_THAT(logged_messages([&] { EXPECT_FALSE(standard.check_clipboard_for_image()); }),
              ElementsAre("  Warning: Clipboard deadlock detected (timeout=2.0s)"));
  api.release_openings();
  wait_for_openings(api, 1);
}

TEST_F(ClipboardTest, AnErrorWhileOpenIsLoggedByTheCheckAndTheClipboardIsClosed) {
  api.clipboard = {{Win32Api::kUnicodeText, kMarkdown}, {Win32Api::kDib, "image"}};
  api.format_check_error = FakeWin32Api::kAccessDenied;
  std::vector<std::string> lines = logged_messages([&] {
    EXPECT_FALSE(backend.check_clipboard_for_image());
    EXPECT_TRUE(backend.check_clipboard_for_markdown().is_null());
  });
  EXPECT_THAT(lines,
              ElementsAre("  Warning: Clipboard image check error: [WinError 5] fake failure",
                          "  Warning: Clipboard markdown check error: [WinError 5] fake failure"));
  // The openings themselves succeeded.
  EXPECT_EQ(backend.clipboard().consecutive_failures(), 0);
}

}  // namespace
}  // namespace vantorix
