#pragma once
#include <filesystem>
#include <optional>

namespace vantorix {

// The file whose presence beside the executable says that the program folder is not the user's
// to write (the Debian package's /usr/lib/vantorix, the per-user install under ~/.local/lib):
// the log and exam_data.json then go to the user's state folder instead.
inline constexpr const char* kStateMarkerName = "use-xdg-state";

// $XDG_STATE_HOME/vantorix when that variable holds an absolute path (the XDG rule: a relative
// one is ignored), else $HOME/.local/state/vantorix; nothing when neither gives an absolute
// path. Arguments are the variables' values (null: unset).
std::optional<std::filesystem::path> xdg_state_dir(const char* xdg_state_home, const char* home);

// Whether `exe_dir` is the program folder of a macOS application bundle (X.app/Contents/MacOS):
// signed, and in /Applications not the user's to write.
bool in_app_bundle(const std::filesystem::path& exe_dir);

// The folder of the agent's log and exam_data.json: `exe_dir` itself; when it holds the marker,
// the state folder; in an application bundle, ~/Library/Application Support/Vantorix (each
// created, owner-only, when missing). Nothing when such a folder cannot be named or made:
// never the program folder then.
std::optional<std::filesystem::path> data_dir_for(const std::filesystem::path& exe_dir,
                                                  const char* xdg_state_home, const char* home);

// data_dir_for() of the running executable and this process's environment.
std::optional<std::filesystem::path> data_dir();

}  // namespace vantorix
