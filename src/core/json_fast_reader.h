#pragma once
#include <string_view>

#include "core/json.h"

namespace vantorix {

// Reads well-formed JSON text in one pass over its bytes, building the same ordered document as
// the JSON library's lexer would under read_ordered_json's rules (first place, last value for a
// repeated key), only without the library's per-character bookkeeping. It declines (returns
// false; `out` then holds nothing of use) whatever it does not read exactly as the library does:
// invalid text, more than `max_depth` open arrays and objects, text after the value (the library
// stops at a NUL byte there), a number whose double the standard conversion will not give.
// The caller then reads the text with the library, which yields the document or its own error.
bool read_json_fast(std::string_view text, int max_depth, Json& out);

}  // namespace vantorix
