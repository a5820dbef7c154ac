#pragma once
#include <array>
#include <string_view>

namespace vantorix {

// One AI product that lives in a browser as an extension: an assistant that reads the page and
// answers beside it, a writing tool that rewrites text, or a homework solver.
//
// `chrome_ids`, `edge_ids` (Edge Add-ons) and `firefox_ids` are the store ids, space-separated;
// they are matched first. `names` are '|'-separated patterns matched against the extension's
// display name, by whole words (text_words) with case ignored:
//   "chat gpt"   the words in this order, next to each other;
//   "ai+writer"  each word somewhere in the name;
//   "~merlin"    a word that is also an ordinary name or word: it counts only as the whole name
//                or beside another word that says AI (AI_CONTEXT_WORDS);
//   "!poe"       a short name that many other things share (a game's "PoE", "Raspberry Pi", a
//                "Flight Copilot"): it counts only as the whole name or beside another word that
//                can only mean AI (AI_STRONG_CONTEXT_WORDS), as "chat" or "sidebar" do not.
// `source` says where the row's ids and names were taken from.
struct AiBrowserExtensionRow {
  std::string_view product;
  std::string_view kind;  // "assistant", "writing" or "homework_help"
  std::string_view chrome_ids;
  std::string_view edge_ids;
  std::string_view firefox_ids;
  std::string_view names;
  std::string_view source;
};

// Walked in order; the first row whose id or name matches names the product. Specific products
// come first, the rows for unnamed AI tools ("AI Chat Assistant") last.
extern const std::array<AiBrowserExtensionRow, 47> AI_BROWSER_EXTENSIONS;

// Words that make a "~" pattern count.
extern const std::array<std::string_view, 15> AI_CONTEXT_WORDS;
// Words that make a "!" pattern count.
extern const std::array<std::string_view, 6> AI_STRONG_CONTEXT_WORDS;

}  // namespace vantorix
