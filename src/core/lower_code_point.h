#pragma once

namespace vantorix {

// The simple lower-case mapping of one non-ASCII code point, from the system's Unicode tables;
// the code point itself when it has none.
char32_t lower_code_point(char32_t cp);

}  // namespace vantorix
