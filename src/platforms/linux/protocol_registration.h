#pragma once
#include <filesystem>
#include <string>

namespace vantorix {

// URL-scheme registration through a desktop entry in `home`'s applications folder, the
// default-handler association of xdg-mime and the desktop database. Each operation reports by
// its answer and its own log lines.

// The desktop entry's path under `home`.
std::filesystem::path desktop_entry_path(const std::filesystem::path& home);

// Writes the entry for `protocol` opening `exe_path`, then makes it the scheme's handler.
bool register_url_scheme(const std::filesystem::path& home, const std::string& exe_path,
                         const std::string& protocol);

// Deletes the entry and refreshes the desktop database.
bool unregister_url_scheme(const std::filesystem::path& home);

// True when the entry file exists, whatever it holds.
bool url_scheme_entry_exists(const std::filesystem::path& home);

}  // namespace vantorix
