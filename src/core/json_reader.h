#pragma once
#include <string_view>

#include "core/json.h"

namespace vantorix {

// Builds an ordered document from JSON text in time linear in the text's length, whatever its
// shape. Members keep their order of first appearance; a repeated key keeps that first place and
// takes the last value given for it. At most `max_depth` arrays or objects may be open at once
// (so `max_depth` nested `[` are read, one more is not): deeper text throws
// std::runtime_error("JSON nesting too deep"); invalid text throws the JSON library's
// parse_error with its message.
Json read_ordered_json(std::string_view text, int max_depth);

// The same, always through the JSON library's own lexer: slower, and the reference that the
// fast reader is tested against.
Json read_ordered_json_by_library(std::string_view text, int max_depth);

}  // namespace vantorix
