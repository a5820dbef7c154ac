#pragma once
#include <string_view>

namespace vantorix::protocol_handler {

// True for a URL scheme name: an ASCII letter, then ASCII letters, digits, "+", "-" or ".".
// The name ends up in file contents, registry paths and command arguments, so nothing else may
// pass.
bool is_valid_scheme_name(std::string_view name);

}  // namespace vantorix::protocol_handler
