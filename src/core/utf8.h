#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace vantorix {

// Decodes bytes as UTF-8, replacing every undecodable sequence with U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

// Decodes UTF-8 that arrives in pieces exactly as decode_utf8_lossy decodes the whole, holding
// back at most 3 bytes of a sequence that the next piece may complete.
class Utf8StreamDecoder {
 public:
  // Replaces `out` with the decoded text of what can be decoded so far.
  void feed(std::string_view bytes, std::string& out);
  // Replaces `out` with the decoded text of what was held back: call at the end of the input.
  void finish(std::string& out);

 private:
  std::string pending_;
};

// Appends the UTF-8 form of one code point.
void append_utf8(std::string& out, char32_t cp);

// Number of code points in valid UTF-8 text.
std::size_t code_point_count(std::string_view text);

// The first `n` code points of valid UTF-8 text (all of it when shorter).
std::string first_code_points(std::string_view text, std::size_t n);

// Identifiers in log lines and replies: the first `n` code points, then "..." in every case.
std::string shorten(std::string_view text, std::size_t n);

// Unicode simple lower-case mapping of valid UTF-8 text.
std::string to_lower(std::string_view text);

}  // namespace vantorix
