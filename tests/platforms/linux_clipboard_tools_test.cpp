#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "core/utf8.h"
#include "platforms/linux/clipboard_tools.h"
#include "support/fake_programs.h"

namespace vantorix {
namespace {

using testing_support::FakePrograms;
using testing_support::UsePathOnly;

// An xclip that answers the three requests the back-end makes.
const char kXclip[] = R"(case "$*" in
  "-selection clipboard -o") printf 'from xclip' ;;
  "-selection clipboard -t TARGETS -o") printf 'TARGETS\nUTF8_STRING\nimage/jpeg\n' ;;
  "-selection clipboard -t image/png -o") printf '\211PNG\r\n' ;;
  *) exit 9 ;;
esac)";

class ClipboardToolsTest : public ::testing::Test {
 protected:
  void SetUp() override { fakes_.link_real("sleep"); }
  void add_xsel(const std::string& body) {
    fakes_.add_script("xsel", "[ \"$*\" = '--clipboard --output' ] || exit 9\ntouch '" +
                                  fakes_.file("xsel.ran").string() + "'\n" + body);
  }
  bool xsel_ran() const { return std::filesystem::exists(fakes_.file("xsel.ran")); }
  FakePrograms fakes_;
};

TEST_F(ClipboardToolsTest, ReadsWithXclipFirst) {
  fakes_.add_script("xclip", kXclip);
  add_xsel("printf 'from xsel'");
  UsePathOnly path(fakes_);
  EXPECT_EQ(read_clipboard_text(), "from xclip");
  EXPECT_FALSE(xsel_ran());
  EXPECT_TRUE(clipboard_has_image());
  EXPECT_EQ(read_clipboard_png(), std::string("\211PNG\r\n"));
}

TEST_F(ClipboardToolsTest, XclipMissingAndXselPresent) {
  add_xsel("printf 'from xsel'");
  UsePathOnly path(fakes_);
  EXPECT_EQ(read_clipboard_text(), "from xsel");
  EXPECT_FALSE(clipboard_has_image());
  EXPECT_EQ(read_clipboard_png(), std::nullopt);
}

TEST_F(ClipboardToolsTest, XclipFailingOrHangingFallsToXsel) {
  add_xsel("exit 0");  // an empty clipboard reads as empty text
  fakes_.add_script("xclip", "exit 1");
  {
    UsePathOnly path(fakes_);
    EXPECT_EQ(read_clipboard_text(), "");
    EXPECT_FALSE(clipboard_has_image());
    EXPECT_EQ(read_clipboard_png(), std::nullopt);
  }
  fakes_.add_script("xclip", "exec sleep 300");
  {
    UsePathOnly path(fakes_);
    EXPECT_EQ(read_clipboard_text(), "");
  }
}

TEST_F(ClipboardToolsTest, NothingReadWhenNeitherToolAnswers) {
  add_xsel("exit 1");
  {
    UsePathOnly path(fakes_);
    EXPECT_EQ(read_clipboard_text(), std::nullopt);
  }
  std::filesystem::remove(fakes_.file("xsel"));
  UsePathOnly path(fakes_);
  EXPECT_EQ(read_clipboard_text(), std::nullopt);
}

TEST_F(ClipboardToolsTest, UndecodableBytesBecomeReplacementCharacters) {
  fakes_.add_script("xclip", R"(printf 'a\377b')");
  UsePathOnly path(fakes_);
  EXPECT_EQ(read_clipboard_text(),
            "a\xEF\xBF\xBD"
            "b");
}

TEST_F(ClipboardToolsTest, AClipboardToolThatCannotBeStartedIsAnError) {
  fakes_.add_unrunnable("xclip");
  add_xsel("printf 'from xsel'");
  UsePathOnly path(fakes_);
  EXPECT_THROW(read_clipboard_text(), std::runtime_error);
  EXPECT_THROW(clipboard_has_image(), std::runtime_error);
  EXPECT_THROW(read_clipboard_png(), std::runtime_error);
}

TEST_F(ClipboardToolsTest, ImageStartReadsOnlyTheBytesAskedFor) {
  // 5000 bytes, then the tool hangs: reading it whole would end in the time-out.
  fakes_.link_real("head");
  fakes_.add_script("xclip", R"(case "$*" in
  "-selection clipboard -t image/png -o") head -c 5000 /dev/zero | tr '\0' 'p'; exec sleep 300 ;;
  *) exit 9 ;;
esac)");
  fakes_.link_real("tr");
  {
    UsePathOnly path(fakes_);
    EXPECT_EQ(read_clipboard_png_start(1000), std::string(1000, 'p'));
    EXPECT_EQ(read_clipboard_png(), std::nullopt);
  }
  // A shorter image comes whole; a failing tool gives nothing, whatever it printed.
  fakes_.add_script("xclip", kXclip);
  {
    UsePathOnly path(fakes_);
    EXPECT_EQ(read_clipboard_png_start(1000), std::string("\211PNG\r\n"));
  }
  fakes_.add_script("xclip", "printf 'partial'; exit 1");
  UsePathOnly path(fakes_);
  EXPECT_EQ(read_clipboard_png_start(1000), std::nullopt);
}

// A text of several megabytes arrives in many pieces, split anywhere, even inside a character;
// the streamed decoding gives exactly the text decoded whole.
TEST_F(ClipboardToolsTest, LargeTextIsDecodedExactlyAcrossPieces) {
  std::string bytes;
  std::uint32_t x = 12345;
  const std::string alphabet[] = {
      "a",        "\n",   "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xFF",
      "\xE2\x82", "\x80", "*",        "\xED\xA0\x80"};
  while (bytes.size() < (3u << 20)) {
    x = x * 1103515245u + 12345u;
    bytes += alphabet[(x >> 16) % 10];
  }
  const auto file = fakes_.file("clip.bin");
  { std::ofstream(file, std::ios::binary) << bytes; }
  fakes_.link_real("cat");
  fakes_.add_script("xclip", "exec cat '" + file.string() + "'");
  UsePathOnly path(fakes_);
  auto text = read_clipboard_text();
  ASSERT_TRUE(text.has_value());
  EXPECT_TRUE(*text == decode_utf8_lossy(bytes));
}

TEST(TargetsHoldImage, Table) {
  const std::pair<const char*, bool> cases[] = {
      {"TARGETS\nimage/png\n", true},
      {"TARGETS\nimage/jpeg\n", true},
      {"image/bmp", true},
      {"TARGETS\nIMAGE/PNG\n", true},
      {"x-special/image/jpeg-thumb", true},  // found anywhere
      {"TARGETS\nUTF8_STRING\ntext/plain\n", false},
      {"image/gif\nimage/webp", false},
      {"", false},
  };
  for (const auto& [targets, expected] : cases) {
    EXPECT_EQ(targets_hold_image(targets), expected) << targets;
  }
}

// A wl-paste that answers the three requests the back-end makes, as wl-clipboard 2.1 does.
const char kWlPaste[] = R"(case "$*" in
  "--no-newline --type text") printf 'from wl-paste' ;;
  "--list-types") printf 'text/plain\nimage/png\n' ;;
  "--type image/png") printf '\211PNG wl' ;;
  *) exit 9 ;;
esac)";

TEST_F(ClipboardToolsTest, WaylandSessionsAskWlPasteFirst) {
  fakes_.add_script("wl-paste", kWlPaste);
  fakes_.add_script("xclip", kXclip);
  add_xsel("printf 'from xsel'");
  UsePathOnly path(fakes_);
  EXPECT_EQ(read_clipboard_text(true), "from wl-paste");
  EXPECT_TRUE(clipboard_has_image(true));
  EXPECT_EQ(read_clipboard_png(true), std::string("\211PNG wl"));
  EXPECT_EQ(read_clipboard_png_start(4, true), std::string("\211PNG"));
  EXPECT_FALSE(xsel_ran());
  // On X11 wl-paste is never asked.
  EXPECT_EQ(read_clipboard_text(false), "from xclip");
  EXPECT_EQ(read_clipboard_png(false), std::string("\211PNG\r\n"));
}

TEST_F(ClipboardToolsTest, WlPasteTypesDecideImagePresence) {
  // wl-paste answered: its list decides, xclip's image targets are not consulted.
  fakes_.add_script("wl-paste",
                    "[ \"$1\" = --list-types ] && printf 'text/plain\\nUTF8_STRING\\n'");
  fakes_.add_script("xclip", kXclip);
  UsePathOnly path(fakes_);
  EXPECT_FALSE(clipboard_has_image(true));
}

TEST_F(ClipboardToolsTest, WlPasteFailingMissingOrHangingFallsToTheX11Tools) {
  fakes_.add_script("xclip", kXclip);
  for (const char* wl : {"echo 'Nothing is copied' >&2; exit 1", "exec sleep 300", ""}) {
    std::filesystem::remove(fakes_.file("wl-paste"));
    if (*wl) fakes_.add_script("wl-paste", wl);
    UsePathOnly path(fakes_);
    EXPECT_EQ(read_clipboard_text(true), "from xclip") << wl;
    EXPECT_TRUE(clipboard_has_image(true)) << wl;
    EXPECT_EQ(read_clipboard_png_start(1000, true), std::string("\211PNG\r\n")) << wl;
  }
  // Nothing anywhere: the neutral values.
  std::filesystem::remove(fakes_.file("xclip"));
  fakes_.add_script("wl-paste", "exit 1");
  UsePathOnly path(fakes_);
  EXPECT_EQ(read_clipboard_text(true), std::nullopt);
  EXPECT_FALSE(clipboard_has_image(true));
  EXPECT_EQ(read_clipboard_png_start(1000, true), std::nullopt);
}

}  // namespace
}  // namespace vantorix
