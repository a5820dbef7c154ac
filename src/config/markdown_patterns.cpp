#include "config/markdown_patterns.h"

namespace vantorix {

// Literal concatenation needs the preprocessor; the macro lives in this file only.
#define VANTORIX_SPACE                                                                      \
  "[\\t-\\r \\x{85}\\x{A0}\\x{1680}\\x{180E}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}" \
  "\\x{205F}\\x{3000}]"

// (?m) gives ^ its line-start meaning. RE2's `.` stops only at \n and its negated classes cross
// line ends, as in the originals. \d becomes \p{Nd}. The italic look-behind and look-ahead become
// "text edge or a character other than an asterisk" on either side, which finds a match in the
// same texts. Lazy or greedy makes no difference to whether a match exists.
constinit const std::array<MarkdownPattern, 10> MARKDOWN_PATTERNS_RE2{{
    {"(?m)\\*\\*[^*]+\\*\\*", "bold"},
    {"(?m)__[^_]+__", "bold"},
    {"(?m)(?:\\A|[^*])\\*[^*]+\\*(?:[^*]|\\z)", "italic"},
    {"(?m)^#{1,6}" VANTORIX_SPACE "+.+", "header"},
    {"(?m)```(?s:.)*?```", "code block"},
    {"(?m)`[^`]+`", "inline code"},
    {"(?m)^" VANTORIX_SPACE "*[-*+]" VANTORIX_SPACE "+.+", "bullet"},
    {"(?m)^" VANTORIX_SPACE "*\\p{Nd}+\\." VANTORIX_SPACE "+.+", "numbered list"},
    {"(?m)\\[.+\\]\\(.+\\)", "link"},
    {"(?m)^>" VANTORIX_SPACE "+.+", "blockquote"},
}};

constinit const std::string_view MARKDOWN_SPACE_CLASS = VANTORIX_SPACE;

#undef VANTORIX_SPACE

}  // namespace vantorix
