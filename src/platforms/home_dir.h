#pragma once
#include <filesystem>

namespace vantorix {

// The user's home folder. On POSIX systems: HOME when set and not empty, else the account's entry
// in the user database. On Windows: the profile folder. Throws when there is none.
std::filesystem::path home_directory();

}  // namespace vantorix
