// Word splitting for the name and title matchers.
#include "core/text_words.h"

#include <gtest/gtest.h>

namespace vantorix {
namespace {

using Words = std::vector<std::string>;

TEST(TextWords, SplitByLetterClassDigitsAndSymbols) {
  struct Case {
    std::string text;
    Words words;
  } cases[] = {
      {"Mail-Detail: AIDE v2.0 (ChatGPT)", {"mail", "detail", "aide", "v", "2", "0", "chatgpt"}},
      {"ChatGPT\xE2\x84\xA2 Sidebar", {"chatgpt", "sidebar"}},  // ™
      {"ChatGPT4 Sidebar", {"chatgpt", "4", "sidebar"}},
      {"ChatGPT\xE4\xB8\xAD\xE6\x96\x87\xE7\x89\x88",
       {"chatgpt", "\xE4\xB8\xAD\xE6\x96\x87\xE7\x89\x88"}},
      {"\xF0\x9F\xA4\x96"
       "AI Assistant",
       {"ai", "assistant"}},  // 🤖
      {"AI\xE2\x80\x91"
       "Chat",
       {"ai", "chat"}},  // non-breaking hyphen
      {"AI\xC2\xA0"
       "Chat",
       {"ai", "chat"}},                              // no-break space
      {"GPT\xEF\xBC\x94", {"gpt", "\xEF\xBC\x94"}},  // full-width 4
      {"\xC3\x89"
       "crire avec l'IA",
       {"\xC3\xA9"
        "crire",
        "avec", "l", "ia"}},
      {"Cafe\xCC\x81 AI", {"cafe\xCC\x81", "ai"}},  // combining accent stays
      {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82GPT",
       {"\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "gpt"}},
      {"\xE3\x83\x81\xE3\x83\xA3\xE3\x83\x83\xE3\x83\x88"
       "AI",
       {"\xE3\x83\x81\xE3\x83\xA3\xE3\x83\x83\xE3\x83\x88", "ai"}},
      {"ok\xFF"
       "ai",
       {"ok", "ai"}},  // invalid UTF-8
      {"", {}},
      {" \xE2\x80\x94 ", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_words(c.text), c.words) << c.text;
  }
}

}  // namespace
}  // namespace vantorix
