#include "rules/clipboard_rules.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/state.h"

namespace vantorix {
namespace {

using Names = std::vector<std::string>;

struct NamesCase {
  std::string label;
  std::string text;
  Names expected;
  friend void PrintTo(const NamesCase& c, std::ostream* os) { *os << c.label; }
};

class MarkdownPatternNames : public testing::TestWithParam<NamesCase> {};

TEST_P(MarkdownPatternNames, FoundInPatternOrder) {
  EXPECT_EQ(markdown_pattern_names(GetParam().text), GetParam().expected);
  EXPECT_EQ(markdown_pattern_names_one_by_one(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MarkdownPatternNames,
    testing::Values(
        NamesCase{"BoldBothWays", "the **word** and __other__", {"bold", "bold"}},
        NamesCase{"HeaderThenBullet", "# Title\n- item", {"header", "bullet"}},
        NamesCase{"FencedBlockIsAlsoInlineCode", "```\nint x;\n```", {"code block", "inline code"}},
        NamesCase{"StarLinesAreItalicAcrossTheLineFeed", "* one\n* two", {"italic", "bullet"}},
        NamesCase{"DoubleStarIsNotItalic", "a **b** c", {"bold"}},
        NamesCase{"ItalicAtTextEdges", "*edge*", {"italic"}},
        NamesCase{"ThreeStarsAreNothing", "***", {}},
        NamesCase{"BoldSpansLines", "**a\nb**", {"bold"}},
        NamesCase{"HeaderSpaceMayRunOverLines", "#\n\nTitle", {"header"}},
        NamesCase{"HeaderNeedsTextAfterTheSpace", "# \n", {}},
        NamesCase{"SevenHashesAreNoHeader", "####### x", {}},
        NamesCase{"HeaderOnALaterLine", "intro\n## Part", {"header"}},
        NamesCase{"UnicodeSpaceAfterNumber", "1.\u00A0item", {"numbered list"}},
        NamesCase{"ArabicIndicDigits", "\u0663. item", {"numbered list"}},
        NamesCase{"IdeographicSpaceInQuote", ">\u3000quote", {"blockquote"}},
        NamesCase{"NextLineSpaceIsNotSpace", ">\u0085x", {"blockquote"}},
        NamesCase{"InformationSeparatorIsNotSpace", ">\x1Fx", {}},
        NamesCase{"LinkTextCannotCrossLineFeed", "[a](b\n)", {}},
        NamesCase{"CarriageReturnIsOrdinary", "[a\r](b)", {"link"}},
        NamesCase{"CarriageReturnEndsNoLine", "x\r# y", {}}, NamesCase{"EmptyCodeSpan", "``", {}},
        NamesCase{"SixBackticksAreABlock", "``````", {"code block"}},
        NamesCase{"FiveBackticksAreNothing", "`````", {}},
        NamesCase{"IndentedBullet", "text\n   + point", {"bullet"}},
        NamesCase{"AllTen",
                  "**b** __u__ *i*\n# H\n```c```\n- x\n1. y\n[l](u)\n> q",
                  {"bold", "bold", "italic", "header", "code block", "inline code", "bullet",
                   "numbered list", "link", "blockquote"}}),
    [](const testing::TestParamInfo<NamesCase>& info) { return info.param.label; });

struct RuleCase {
  std::string label;
  std::string text;
  Json expected;  // MarkdownHit or null
  friend void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.label; }
};

Json markdown_hit(const std::string& preview, const Names& patterns, int count) {
  Json h = Json::object();
  h["text_preview"] = preview;
  h["patterns"] = patterns;
  h["pattern_count"] = count;
  return h;
}

class MarkdownRule : public testing::TestWithParam<RuleCase> {};

TEST_P(MarkdownRule, JudgesANewText) {
  State session;
  EXPECT_EQ(markdown_rule(GetParam().text, session).dump(), GetParam().expected.dump());
}

const std::string k100 = "**bold** `code` " + std::string(84, 'x');
const std::string k101 = k100 + "y";

INSTANTIATE_TEST_SUITE_P(
    Texts, MarkdownRule,
    testing::Values(
        RuleCase{"TenCharactersAreJudged", "**ab** `c`",
                 markdown_hit("**ab** `c`", {"bold", "inline code"}, 2)},
        RuleCase{"TenCodePointsNotBytes", "**é** `ü`a",
                 markdown_hit("**é** `ü`a", {"bold", "inline code"}, 2)},
        RuleCase{"OneFeatureIsNoFinding", "this is *really* important", nullptr},
        RuleCase{"PreviewOfExactlyAHundred", k100, markdown_hit(k100, {"bold", "inline code"}, 2)},
        RuleCase{"PreviewCutAfterAHundred", k101,
                 markdown_hit(k100 + "...", {"bold", "inline code"}, 2)},
        RuleCase{"FirstFiveNamesOfTen", "**b** __u__ *i*\n# H\n```c```\n- x\n1. y\n[l](u)\n> q",
                 markdown_hit("**b** __u__ *i*\n# H\n```c```\n- x\n1. y\n[l](u)\n> q",
                              {"bold", "bold", "italic", "header", "code block"}, 10)}),
    [](const testing::TestParamInfo<RuleCase>& info) { return info.param.label; });

TEST(MarkdownRuleMemory, ShortTextIsNeverJudgedAndLeavesTheFingerprint) {
  State session;
  EXPECT_TRUE(markdown_rule("**a** `b`", session).is_null());
  EXPECT_TRUE(markdown_rule("**é** `ü`", session).is_null());  // 9 code points, 11 bytes
  EXPECT_FALSE(session.snapshot().last_text_hash.has_value());
  ASSERT_FALSE(markdown_rule("**a** `b` and more", session).is_null());
  Fingerprint judged = *session.snapshot().last_text_hash;
  EXPECT_TRUE(markdown_rule("", session).is_null());
  EXPECT_TRUE(markdown_rule("# a\n- b", session).is_null());
  EXPECT_EQ(session.snapshot().last_text_hash, judged);
}

TEST(MarkdownRuleMemory, PlainTextIsJudgedOnce) {
  State session;
  const std::string italic_only = "this is *really* important";
  EXPECT_TRUE(markdown_rule(italic_only, session).is_null());
  EXPECT_EQ(session.snapshot().last_text_hash, fingerprint_of(italic_only));
  EXPECT_TRUE(markdown_rule(italic_only, session).is_null());
  EXPECT_EQ(session.snapshot().last_text_hash, fingerprint_of(italic_only));
}

TEST(MarkdownRuleMemory, SameTextCountsAgainOnlyAfterAnotherText) {
  State session;
  const std::string md = "# Notes\n- first point";
  EXPECT_FALSE(markdown_rule(md, session).is_null());
  EXPECT_TRUE(markdown_rule(md, session).is_null());
  EXPECT_TRUE(markdown_rule("plain words only here", session).is_null());
  EXPECT_FALSE(markdown_rule(md, session).is_null());
}

TEST(ImageRule, ReportsEachNewImageOnce) {
  State session;
  const std::string first(5000, 'a');
  const std::string second(5000, 'b');
  EXPECT_TRUE(new_image_rule(first, session));
  EXPECT_FALSE(new_image_rule(first, session));
  EXPECT_TRUE(new_image_rule(second, session));
  EXPECT_TRUE(new_image_rule(first, session));
}

TEST(ImageRule, OnlyTheFirstThousandBytesCount) {
  State session;
  std::string a(1000, 'p');
  std::string b = a;
  a += "tail one";
  b += "another, longer tail";
  EXPECT_TRUE(new_image_rule(a, session));
  EXPECT_FALSE(new_image_rule(b, session));
  std::string c = a;
  c[999] = 'q';
  EXPECT_TRUE(new_image_rule(c, session));
}

TEST(ImageRule, EmptyDataIsNoImageAndKeepsTheFingerprint) {
  State session;
  EXPECT_FALSE(new_image_rule("", session));
  EXPECT_FALSE(session.snapshot().last_clipboard_hash.has_value());
  EXPECT_TRUE(new_image_rule("png", session));
  EXPECT_FALSE(new_image_rule("", session));
  EXPECT_EQ(session.snapshot().last_clipboard_hash, fingerprint_of("png"));
}

TEST(ImageRule, TextInBetweenDoesNotMakeTheImageNew) {
  State session;
  const std::string image = "\x89PNG\r\n\x1a\n image bytes";
  EXPECT_TRUE(new_image_rule(image, session));
  EXPECT_FALSE(markdown_rule("# Title\n- copied in between", session).is_null());
  EXPECT_FALSE(new_image_rule(image, session));
}

TEST(ImageRule, SessionResetReportsTheSameImageAgain) {
  State session;
  EXPECT_TRUE(new_image_rule("same image", session));
  session.reset_session();
  EXPECT_TRUE(new_image_rule("same image", session));
}

TEST(Fingerprint, EqualDataEqualFingerprints) {
  EXPECT_EQ(fingerprint_of("abc"), fingerprint_of(std::string("abc")));
  EXPECT_NE(fingerprint_of("abc"), fingerprint_of("abd"));
  EXPECT_NE(fingerprint_of(""), fingerprint_of(std::string(1, '\0')));
}

}  // namespace
}  // namespace vantorix
