#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace vantorix {

// What the system says of one running process beyond its command: when it started and which
// files it holds open. Each part is absent where this system cannot tell (or the process has gone
// or denies access).
struct ProcessFacts {
  std::optional<std::chrono::system_clock::time_point> started;
  std::optional<std::vector<std::filesystem::path>> open_files;  // regular files, by path
};

// At most this many open files are listed (a browser holds a few hundred).
inline constexpr std::size_t kMaxOpenFiles = 4096;

// Never throws.
ProcessFacts process_facts_of(std::int64_t pid);

}  // namespace vantorix
