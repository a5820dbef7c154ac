// A clipboard text gathered piece by piece gives the markdown rule exactly what the whole text
// gives it: fingerprint, length, preview, pattern names and the rule's result.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/state.h"
#include "core/utf8.h"
#include "rules/clipboard_rules.h"
#include "rules/clipboard_text.h"

namespace vantorix {
namespace {

const std::string FFFD = "\xEF\xBF\xBD";

// Split into pieces of `step` bytes, but never inside a character, as the decoder hands them.
ClipboardText gathered(const std::string& text, std::size_t step) {
  ClipboardText out;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t to = std::min(text.size(), from + step);
    while (to < text.size() && (static_cast<unsigned char>(text[to]) & 0xC0) == 0x80) ++to;
    out.append(std::string_view(text).substr(from, to - from));
    from = to;
  }
  return out;
}

std::string random_binary_decoded(std::size_t size, std::uint32_t seed) {
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) {
    seed = seed * 1664525u + 1013904223u;
    bytes += static_cast<char>(seed >> 24);
  }
  return decode_utf8_lossy(bytes);
}

std::vector<std::string> texts() {
  std::vector<std::string> out = {
      // The replacement character next to every kind of markdown syntax.
      "**" + FFFD + "** and __" + FFFD + "__",
      "*" + FFFD + "* only one italic span",
      "# " + FFFD + "\n- " + FFFD,
      "1. " + FFFD + "\n> " + FFFD + "\n",
      "```" + FFFD + "```",
      "`" + FFFD + "` and [" + FFFD + "](" + FFFD + ")",
      FFFD + FFFD + "#" + FFFD + " \n" + FFFD + "-" + FFFD,
      "plain words, nothing to see",
      "short",
      std::string(101, 'a') + "**b** `c`",
      "é" + std::string(99, 'x') + "**b** `c`",
      random_binary_decoded(20000, 1),
      random_binary_decoded(20000, 2) + "\n## Heading\n- item\n",
  };
  return out;
}

TEST(ClipboardText, GatheredTextJudgedAsTheWholeText) {
  for (const std::string& text : texts()) {
    for (std::size_t step : {1u, 3u, 7u, 4096u}) {
      ClipboardText pieces = gathered(text, step);
      EXPECT_EQ(pieces.fingerprint(), fingerprint_of(text));
      EXPECT_EQ(pieces.code_points(), code_point_count(text));
      EXPECT_EQ(pieces.empty(), text.empty());
      EXPECT_EQ(markdown_pattern_names(pieces.pattern_text()), markdown_pattern_names(text))
          << text.substr(0, 60);
      EXPECT_LE(pieces.pattern_text().size(), text.size());
      State whole_session;
      State pieces_session;
      EXPECT_EQ(markdown_rule(pieces, pieces_session).dump(),
                markdown_rule(text, whole_session).dump())
          << text.substr(0, 60);
      // The second time the same text is not judged again, either way.
      EXPECT_TRUE(markdown_rule(gathered(text, step), pieces_session).is_null());
    }
  }
}

}  // namespace
}  // namespace vantorix
