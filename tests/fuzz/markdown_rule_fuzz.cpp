// The markdown rule: the one-pass automaton and the patterns one by one agree on every text,
// the rule judges a text once per session and gives the same finding in any fresh session, and
// its finding is well formed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/state.h"
#include "core/utf8.h"
#include "fuzz_check.h"
#include "rules/clipboard_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The clipboard reader hands the rule decoded text.
  const std::string text =
      vantorix::decode_utf8_lossy(std::string_view(reinterpret_cast<const char*>(data), size));

  const std::vector<std::string> names = vantorix::markdown_pattern_names(text);
  FUZZ_CHECK(names == vantorix::markdown_pattern_names_one_by_one(text), text);

  vantorix::State first_session;
  const vantorix::Json hit = vantorix::markdown_rule(text, first_session);
  vantorix::State second_session;
  FUZZ_CHECK(vantorix::markdown_rule(text, second_session) == hit, text);
  FUZZ_CHECK(vantorix::markdown_rule(text, first_session).is_null(), text);  // judged once

  const bool judged = vantorix::code_point_count(text) >= 10;
  if (!judged || names.size() < 2) {
    FUZZ_CHECK(hit.is_null(), text);
    return 0;
  }
  FUZZ_CHECK(hit.is_object() && hit.size() == 3, hit.dump());
  FUZZ_CHECK(hit["pattern_count"] == names.size(), hit.dump());
  const std::vector<std::string> shown(names.begin(),
                                       names.begin() + std::min<std::size_t>(names.size(), 5));
  FUZZ_CHECK(hit["patterns"] == shown, hit.dump());
  const std::string preview = hit["text_preview"];
  FUZZ_CHECK(vantorix::fuzz::valid_utf8(preview), preview);
  // A text of 103 code points ending in "..." equals its own shortened preview, so the check
  // decides by length, not by comparing the preview with the text.
  if (vantorix::code_point_count(text) <= 100) {
    FUZZ_CHECK(preview == text, preview);
  } else {
    FUZZ_CHECK(preview == vantorix::first_code_points(text, 100) + "...", preview);
  }
  return 0;
}
