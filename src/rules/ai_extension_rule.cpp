#include "rules/ai_extension_rule.h"

#include <algorithm>

#include "core/ascii.h"
#include "core/text_words.h"

namespace vantorix {
namespace {

// Calls `fn` for each piece of `text` between separators.
template <typename Fn>
void for_each_piece(std::string_view text, char sep, Fn fn) {
  while (!text.empty()) {
    const std::size_t at = text.find(sep);
    std::string_view piece = text.substr(0, at);
    if (!piece.empty()) fn(piece);
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
}

bool has_word(const std::vector<std::string>& words, std::string_view w) {
  return std::find(words.begin(), words.end(), w) != words.end();
}

// The pattern's words in order, next to each other somewhere in `words`.
bool has_sequence(const std::vector<std::string>& words, const std::vector<std::string>& seq) {
  if (seq.empty() || seq.size() > words.size()) return false;
  return std::search(words.begin(), words.end(), seq.begin(), seq.end()) != words.end();
}

// A word beside the pattern's own words that says AI: any of `context`.
bool has_context_word(const std::vector<std::string>& words, const std::vector<std::string>& own,
                      std::span<const std::string_view> context) {
  return std::any_of(words.begin(), words.end(), [&](const std::string& w) {
    return !has_word(own, w) &&
           std::find(context.begin(), context.end(), std::string_view(w)) != context.end();
  });
}

bool pattern_matches(std::string_view pattern, const std::vector<std::string>& words) {
  if (pattern.front() == '~' || pattern.front() == '!') {
    const std::vector<std::string> seq = text_words(pattern.substr(1));
    if (!has_sequence(words, seq)) return false;
    if (words == seq) return true;
    return pattern.front() == '~' ? has_context_word(words, seq, AI_CONTEXT_WORDS)
                                  : has_context_word(words, seq, AI_STRONG_CONTEXT_WORDS);
  }
  if (pattern.find('+') != std::string_view::npos) {
    bool all = true;
    for_each_piece(pattern, '+', [&](std::string_view w) { all = all && has_word(words, w); });
    return all;
  }
  return has_sequence(words, text_words(pattern));
}

bool id_listed(std::string_view ids, std::string_view id) {
  bool found = false;
  for_each_piece(ids, ' ',
                 [&](std::string_view listed) { found = found || ascii_iequals(listed, id); });
  return found;
}

}  // namespace

std::optional<AiExtensionHit> match_ai_extension(std::string_view id, std::string_view name,
                                                 std::span<const AiBrowserExtensionRow> rows) {
  if (!id.empty()) {
    for (const AiBrowserExtensionRow& row : rows) {
      if (id_listed(row.chrome_ids, id) || id_listed(row.edge_ids, id) ||
          id_listed(row.firefox_ids, id)) {
        return AiExtensionHit{row.product, row.kind};
      }
    }
  }
  const std::vector<std::string> words = text_words(name);
  if (words.empty()) return std::nullopt;
  for (const AiBrowserExtensionRow& row : rows) {
    bool hit = false;
    for_each_piece(row.names, '|',
                   [&](std::string_view pattern) { hit = hit || pattern_matches(pattern, words); });
    if (hit) return AiExtensionHit{row.product, row.kind};
  }
  return std::nullopt;
}

std::optional<AiExtensionHit> match_ai_extension(std::string_view id, std::string_view name) {
  return match_ai_extension(id, name, AI_BROWSER_EXTENSIONS);
}

}  // namespace vantorix
