#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vantorix {

// UTF-8 <-> UTF-16 at the edge of the Win32 calls (Windows builds only). Invalid input becomes
// U+FFFD.
std::wstring to_wide(std::string_view text);
std::string from_wide(std::wstring_view text);

// "[WinError N] text" for a Win32 error code.
std::string win32_error_text(std::uint32_t code);

}  // namespace vantorix
