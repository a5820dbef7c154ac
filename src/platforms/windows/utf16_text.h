#pragma once
#include <functional>
#include <string_view>

namespace vantorix {

// Decodes little-endian UTF-16 as the clipboard holds CF_UNICODETEXT: up to the first NUL unit
// (all of it without one), an unpaired surrogate as U+FFFD as the system's own conversion does,
// an odd last byte ignored. The UTF-8 text reaches `piece` in pieces of some tens of kilobytes,
// each ending between code points, so a large text is never held twice.
void decode_utf16le(std::string_view raw, const std::function<void(std::string_view)>& piece);

}  // namespace vantorix
