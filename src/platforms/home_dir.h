#pragma once
#include <filesystem>

namespace vantorix {

// The user's home folder. On POSIX systems: HOME when set and not empty, else the account's entry
// in the user database. Throws std::runtime_error when neither gives one.
std::filesystem::path home_directory();

}  // namespace vantorix
