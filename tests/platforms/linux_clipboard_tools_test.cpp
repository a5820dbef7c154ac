#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vantorix
