#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace vantorix {

// The reverse-DNS identifier of the agent: the preferences domain that registration writes to
// and the bundle identifier of the .app bundle.
extern const std::string_view kMacosBundleIdentifier;

// `text` as one shell word: in single quotes, each single quote written as '\''. Nothing inside
// is expanded, so a path holding spaces, quotes, "$" or a back-quote runs nothing.
std::string shell_quoted(std::string_view text);

// The three lines of the wrapper script that hands its arguments to `exe_path`.
std::string wrapper_script_text(std::string_view exe_path);

// URL-scheme registration through a wrapper script in the agent's folder under `home` and a
// preferences entry written with `defaults`. Each operation reports by its answer and its own
// log lines; a failure to create the agent's folder leaves register as an error.
bool register_macos_url_scheme(const std::filesystem::path& home, const std::string& exe_path,
                               const std::string& protocol);
// Deletes the wrapper; the preferences entry stays.
bool unregister_macos_url_scheme(const std::filesystem::path& home);
// True when the wrapper exists, whatever it holds.
bool macos_wrapper_exists(const std::filesystem::path& home);

}  // namespace vantorix
