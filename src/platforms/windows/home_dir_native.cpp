// The user's profile folder: USERPROFILE when set, else the shell's known folder.
#include "core/utf8_path.h"
#include "platforms/home_dir.h"
#include "platforms/windows/win32_api.h"

namespace vantorix {

std::filesystem::path home_directory() { return utf8_path(system_win32_api().profile_folder()); }

}  // namespace vantorix
