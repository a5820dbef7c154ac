#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vantorix {

// The words of a name or a title as the matchers see them, lower-cased: runs of letters of one
// script (Latin, Greek, Cyrillic, Han, Kana, Hangul, ...) or runs of digits. Everything else
// (spaces, punctuation, hyphens of every kind, symbols such as ™, emoji) splits words, and so
// does a change of script or a step between letters and digits: "ChatGPT4" gives "chatgpt" and
// "4", "ChatGPT中文版" gives "chatgpt" and "中文版", "🤖AI" gives "ai". Invalid UTF-8
// splits too.
std::vector<std::string> text_words(std::string_view text);

}  // namespace vantorix
