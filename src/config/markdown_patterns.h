#pragma once
#include <array>
#include <string_view>

namespace vantorix {

// A regular expression and the markdown feature it reveals.
struct MarkdownPattern {
  std::string_view expression;
  std::string_view name;
};

// The markdown features, tried in this order, as backtracking engines write them (multi-line
// mode, Unicode \s and \d). Kept for the record and as the reference of the differential test.
inline constexpr std::array<MarkdownPattern, 10> MARKDOWN_PATTERNS{{
    {R"(\*\*[^*]+\*\*)", "bold"},
    {R"(__[^_]+__)", "bold"},
    {R"((?<!\*)\*[^*]+\*(?!\*))", "italic"},
    {R"(^#{1,6}\s+.+)", "header"},
    {R"(```[\s\S]*?```)", "code block"},
    {R"(`[^`]+`)", "inline code"},
    {R"(^\s*[-*+]\s+.+)", "bullet"},
    {R"(^\s*\d+\.\s+.+)", "numbered list"},
    {R"(\[.+\]\(.+\))", "link"},
    {R"(^>\s+.+)", "blockquote"},
}};

// The same patterns for RE2, which matches in linear time: clipboard text is untrusted and a
// backtracking engine can spend minutes on a crafted text. Each is found in exactly the texts
// where its original is found. Same order and names as MARKDOWN_PATTERNS.
extern const std::array<MarkdownPattern, 10> MARKDOWN_PATTERNS_RE2;

// The white-space class that stands for \s above: what a Unicode-aware engine counts as white
// space (RE2's own \s is ASCII only and lacks \v).
extern const std::string_view MARKDOWN_SPACE_CLASS;

}  // namespace vantorix
