#pragma once
#include <string>

#include "platforms/windows/win32_api.h"

namespace vantorix {

// The URL scheme's registration under HKEY_CURRENT_USER\Software\Classes\{protocol}.

// Writes the scheme's keys and values naming `exe_path`; logs the outcome. False (with a
// warning) when a key or value cannot be written; what was written before stays.
bool write_scheme_registration(Win32Api& api, const std::string& protocol,
                               const std::string& exe_path);

// Deletes the scheme's keys, innermost first, passing over keys that cannot be deleted.
bool delete_scheme_registration(Win32Api& api, const std::string& protocol);

// True when the registered open command names `exe_path` (compared in lower case).
bool scheme_registration_names(Win32Api& api, const std::string& protocol,
                               const std::string& exe_path);

}  // namespace vantorix
