// The RE2 forms of the markdown patterns against the original expressions run by PCRE2 (a
// backtracking engine with look-around), on hand-picked and on random texts.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <gtest/gtest.h>
#include <pcre2.h>
#include <re2/re2.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "config/markdown_patterns.h"
#include "core/utf8.h"
#include "rules/clipboard_rules.h"

namespace vantorix {
namespace {

std::string utf8(char32_t cp) {
  std::string out;
  append_utf8(out, cp);
  return out;
}

// One expression compiled by PCRE2 the way the originals are meant: UTF-8, Unicode classes,
// multi-line, lines ended by LF only.
class Pcre2 {
 public:
  explicit Pcre2(std::string_view expression, uint32_t extra_options = PCRE2_MULTILINE) {
    std::unique_ptr<pcre2_compile_context, decltype(&pcre2_compile_context_free)> ctx(
        pcre2_compile_context_create(nullptr), pcre2_compile_context_free);
    pcre2_set_newline(ctx.get(), PCRE2_NEWLINE_LF);
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(),
                          PCRE2_UTF | PCRE2_UCP | extra_options, &error, &offset, ctx.get());
    if (code_ != nullptr) data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
  }
  ~Pcre2() {
    pcre2_match_data_free(data_);
    pcre2_code_free(code_);
  }
  Pcre2(const Pcre2&) = delete;
  Pcre2& operator=(const Pcre2&) = delete;

  bool ok() const { return code_ != nullptr && data_ != nullptr; }

  bool found(std::string_view text) const {
    int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data_,
                         nullptr);
    if (rc < PCRE2_ERROR_NOMATCH) ADD_FAILURE() << "PCRE2 error " << rc << " on " << text;
    return rc >= 0;
  }

 private:
  pcre2_code* code_ = nullptr;
  pcre2_match_data* data_ = nullptr;
};

class MarkdownDifferential : public testing::Test {
 protected:
  void SetUp() override {
    for (const MarkdownPattern& p : MARKDOWN_PATTERNS) {
      reference_.push_back(std::make_unique<Pcre2>(p.expression));
      ASSERT_TRUE(reference_.back()->ok()) << p.expression;
    }
  }

  std::vector<std::string> reference_names(std::string_view text) const {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < reference_.size(); ++i) {
      if (reference_[i]->found(text)) names.emplace_back(MARKDOWN_PATTERNS[i].name);
    }
    return names;
  }

  void expect_same(const std::string& text) const {
    std::vector<std::string> expected = reference_names(text);
    EXPECT_EQ(markdown_pattern_names(text), expected) << "text: \"" << text << "\"";
    EXPECT_EQ(markdown_pattern_names_one_by_one(text), expected) << "text: \"" << text << "\"";
  }

  std::vector<std::unique_ptr<Pcre2>> reference_;
};

TEST_F(MarkdownDifferential, SameNamesAndOrderAsTheOriginals) {
  ASSERT_EQ(MARKDOWN_PATTERNS_RE2.size(), MARKDOWN_PATTERNS.size());
  for (std::size_t i = 0; i < MARKDOWN_PATTERNS.size(); ++i) {
    EXPECT_EQ(MARKDOWN_PATTERNS_RE2[i].name, MARKDOWN_PATTERNS[i].name);
  }
}

TEST_F(MarkdownDifferential, HandWrittenCorpus) {
  const std::vector<std::string> corpus = {
      "",
      "plain text without any markup at all",
      "**bold**",
      "** **",
      "****",
      "**a**b**",
      "*a*",
      "**a*",
      "*a**",
      "a*b*c",
      "***a***",
      "** a *",
      "*\n*",
      "*\r*",
      "x*\n\n*y",
      "__a__",
      "___",
      "__\n__",
      "_a_",
      "#",
      "# ",
      "# x",
      "#x",
      "####### x",
      "###### x",
      "#\r x",
      "# \r",
      "#\n\n\nx",
      "#\n",
      "a\n# b",
      "a\r# b",
      "#\xC2\xA0x",
      "#\xE2\x80\x83x",
      "#\xE3\x80\x80x",
      "#\xC2\x85x",
      "#\x1Cx",
      "#\x1Dx",
      "#\x1Ex",
      "#\x1Fx",
      "#\x0Bx",
      "#\x0Cx",
      "#\xE1\xA0\x8Ex",
      "#\xE2\x80\x8Bx",
      "```",
      "``````",
      "`````",
      "```\n```",
      "``` ``` ```",
      "`a`",
      "``",
      "`\n`",
      "- a",
      "-a",
      "- ",
      "-\n a",
      "-\n\n",
      " \t- a",
      "\n\n  * a",
      "+\xC2\xA0"
      "a",
      "\r- a",
      "x\n+ y",
      "1. a",
      "1.a",
      "12345. a",
      ". a",
      "\xD9\xA3. a",
      "\xDB\xB5. a",
      "\xE0\xA5\xA9. a",
      "\xEF\xBC\x91. a",
      "\xC2\xB2. a",
      "\xE2\x85\xA0. a",
      "1.\n\nx",
      "[a](b)",
      "[](b)",
      "[a]()",
      "[a] (b)",
      "[a](b\n)",
      "[a\n](b)",
      "[[[[](]",
      "[a](b)(c)]",
      "[\r](\r)",
      "> a",
      ">a",
      ">\n\na",
      "> \n",
      " > a",
      ">\xE3\x80\x80\xE3\x80\x80q",
      "\n\n\n\n",
      "\r\n\r\n",
      "**b** __u__ *i*\n# H\n```c```\n- x\n1. y\n[l](u)\n> q",
  };
  for (const std::string& text : corpus) expect_same(text);
}

TEST_F(MarkdownDifferential, SeededRandomTexts) {
  // Short texts from markdown-ish pieces keep the backtracking reference fast.
  const std::vector<std::string> pieces = {
      "*",        "**",       "_",        "__",
      "`",        "```",      "#",        "##",
      "-",        "+",        ">",        "[",
      "]",        "(",        ")",        ".",
      "1",        "42",       " ",        " ",
      "\n",       "\n",       "\r",       "\t",
      "a",        "word",     "\xC2\xA0", "\xE3\x80\x80",
      "\xC2\x85", "\xD9\xA3", "\x1F",     "\xE2\x80\x83",
  };
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<std::size_t> length(0, 16);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  for (int n = 0; n < 5000; ++n) {
    std::string text;
    for (std::size_t k = length(rng); k > 0; --k) text += pieces[pick(rng)];
    expect_same(text);
    if (HasFailure()) break;
  }
}

// \s means the same as in a Unicode-aware engine, for every code point.
TEST(MarkdownClasses, SpaceClassMatchesUnicodeSpaceEverywhere) {
  Pcre2 reference(R"(\A\s\z)", 0);
  ASSERT_TRUE(reference.ok());
  RE2 ours(MARKDOWN_SPACE_CLASS);
  ASSERT_TRUE(ours.ok()) << ours.error();
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string ch = utf8(cp);
    ASSERT_EQ(RE2::FullMatch(ch, ours), reference.found(ch))
        << std::hex << "U+" << static_cast<std::uint32_t>(cp);
  }
}

// \p{Nd} agrees with PCRE2's \d; where the two libraries' Unicode versions differ, only code
// points the older one leaves unassigned may differ.
TEST(MarkdownClasses, DigitClassIsUnicodeDecimalDigits) {
  Pcre2 digit(R"(\A\d\z)", 0);
  Pcre2 unassigned(R"(\A\p{Cn}\z)", 0);
  ASSERT_TRUE(digit.ok());
  ASSERT_TRUE(unassigned.ok());
  RE2 ours(R"(\A\p{Nd}\z)");
  std::size_t digits = 0;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string ch = utf8(cp);
    bool mine = RE2::FullMatch(ch, ours);
    digits += mine ? 1 : 0;
    if (mine != digit.found(ch)) {
      EXPECT_TRUE(unassigned.found(ch)) << std::hex << "U+" << static_cast<std::uint32_t>(cp);
    }
  }
  EXPECT_GT(digits, 600u);
}

// Pathological clipboard texts are matched by the one-pass automaton without running it out of
// memory (which would fall back on the slower pattern-by-pattern search).
TEST(MarkdownScale, MegabyteTextsStayInOnePass) {
  const std::size_t size = std::size_t{1} << 20;
  std::string prose;
  while (prose.size() < size) prose += "Ordinary words (and some 1.5 numbers) - not markdown # > ";
  std::string unicode;
  while (unicode.size() < size) unicode += "\xE4\xB8\xAD\xC2\xA0\xD9\xA3. \xE3\x80\x80 [a] (b) \n";
  const std::vector<std::string> texts = {std::string(size, '\n'), std::string(size, '['),
                                          std::string(size, '*'), prose, unicode};
  const std::uint64_t before = markdown_one_pass_failures();
  for (const std::string& text : texts) {
    EXPECT_EQ(markdown_pattern_names(text), markdown_pattern_names_one_by_one(text));
  }
  EXPECT_EQ(markdown_one_pass_failures(), before);
}

}  // namespace
}  // namespace vantorix
