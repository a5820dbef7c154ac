#include "core/data_dir.h"

#include <cstdlib>
#include <system_error>

#include "core/exe_path.h"

namespace vantorix {

namespace fs = std::filesystem;

std::optional<fs::path> xdg_state_dir(const char* xdg_state_home, const char* home) {
  if (xdg_state_home != nullptr && fs::path(xdg_state_home).is_absolute()) {
    return fs::path(xdg_state_home) / "vantorix";
  }
  if (home != nullptr && fs::path(home).is_absolute()) {
    return fs::path(home) / ".local" / "state" / "vantorix";
  }
  return std::nullopt;
}

bool in_app_bundle(const fs::path& exe_dir) {
  const fs::path contents = exe_dir.parent_path();
  return exe_dir.filename() == "MacOS" && contents.filename() == "Contents" &&
         contents.parent_path().extension() == ".app";
}

std::optional<fs::path> data_dir_for(const fs::path& exe_dir, const char* xdg_state_home,
                                     const char* home) {
  std::error_code ec;
  std::optional<fs::path> dir;
  if (in_app_bundle(exe_dir)) {
    if (home != nullptr && fs::path(home).is_absolute()) {
      dir = fs::path(home) / "Library" / "Application Support" / "Vantorix";
    }
  } else if (fs::exists(exe_dir / kStateMarkerName, ec)) {
    dir = xdg_state_dir(xdg_state_home, home);
  } else {
    return exe_dir;
  }
  if (!dir) return std::nullopt;
  if (fs::create_directories(*dir, ec)) {
    // The exam identity file lives here: the user's alone.
    fs::permissions(*dir, fs::perms::owner_all, fs::perm_options::replace, ec);
  }
  if (!fs::is_directory(*dir, ec)) return std::nullopt;
  return dir;
}

std::optional<fs::path> data_dir() {
  auto exe_dir = executable_dir();
  if (!exe_dir) return std::nullopt;
  return data_dir_for(*exe_dir, std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
}

}  // namespace vantorix
