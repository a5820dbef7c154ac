#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vantorix {

// Linux keeps a process's short name (comm) cut to this many bytes.
inline constexpr std::size_t kShortNameLimit = 15;

// The name a user knows a process by. `short_name` is the kernel's name; when it is at least
// `limit` bytes long it may have been cut, so the first longer candidate it is a prefix of wins
// (the base names of argv[0] and of the executable, in that order).
std::string full_process_name(std::string_view short_name, std::size_t limit,
                              const std::optional<std::string>& argv0_base,
                              const std::optional<std::string>& exe_base);

// The last path component of `path` ("" for an empty text or one ending in '/').
std::string base_name(std::string_view path);

}  // namespace vantorix
