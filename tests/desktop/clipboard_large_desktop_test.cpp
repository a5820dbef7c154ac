// Megabytes on the X clipboard: an image is read only as far as its fingerprint needs and still
// counts once; a long markdown text is still found, and judged once.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "core/json.h"
#include "core/state.h"
#include "platforms/linux/linux_backend.h"
#include "support/x_desktop.h"

namespace vantorix {
namespace {

using testing_support::ClipboardContent;

constexpr std::size_t kLarge = 5u << 20;

// A PNG signature followed by `size` pseudo-random bytes from `seed`.
std::string large_image(std::uint32_t seed) {
  std::string bytes = "\x89PNG\r\n\x1a\n";
  bytes.reserve(kLarge + bytes.size());
  while (bytes.size() < kLarge) {
    seed = seed * 1664525u + 1013904223u;
    bytes += static_cast<char>(seed >> 24);
  }
  return bytes;
}

class LargeClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = testing_support::desktop_unavailable()) GTEST_SKIP() << *why;
    state().reset_session();
  }
  LinuxBackend backend_;
};

TEST_F(LargeClipboardTest, LargeImageCountsOnceAndByItsStartOnly) {
  const std::string first = large_image(1);
  std::string same_start = first;
  same_start.back() = static_cast<char>(same_start.back() ^ 0x55);
  {
    ClipboardContent image(first, "image/png");
    EXPECT_TRUE(backend_.check_clipboard_for_image());
    EXPECT_FALSE(backend_.check_clipboard_for_image());
  }
  {
    // Differs only far past the fingerprinted start: the same image.
    ClipboardContent image(same_start, "image/png");
    EXPECT_FALSE(backend_.check_clipboard_for_image());
  }
  ClipboardContent image(large_image(2), "image/png");
  EXPECT_TRUE(backend_.check_clipboard_for_image());
}

TEST_F(LargeClipboardTest, LargeMarkdownTextIsFoundOnce) {
  std::string text;
  const std::string filler = "plain words for the exam answer, nothing special here at all\n";
  while (text.size() < kLarge) text += filler;
  text += "## Heading\n- a point with **bold** words\n";
  ClipboardContent clip(text, "UTF8_STRING");
  Json hit = backend_.check_clipboard_for_markdown();
  ASSERT_TRUE(hit.is_object()) << hit.dump();
  EXPECT_EQ(hit["patterns"], Json::parse(R"(["bold", "header", "bullet"])"));
  EXPECT_EQ(hit["pattern_count"], 3);
  EXPECT_EQ(hit["text_preview"], text.substr(0, 100) + "...");
  EXPECT_TRUE(backend_.check_clipboard_for_markdown().is_null());
}

}  // namespace
}  // namespace vantorix
