#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vantorix {

// Calls `visit` with each line of a file, read a few kilobytes at a time, so that a large file
// (a busy machine's TCP table) costs no more memory than its longest line. False when the file
// cannot be opened.
bool for_each_line(const std::string& path, const std::function<void(std::string_view)>& visit);

// What the process file system (under `proc`, "/proc" in the agent) says about one process.
std::vector<std::string> process_arguments(const std::string& proc, std::int64_t pid);
std::optional<std::string> process_environment_value(const std::string& proc, std::int64_t pid,
                                                     std::string_view name);
std::optional<std::uint32_t> process_owner(const std::string& proc, std::int64_t pid);
// The inodes of the sockets a process holds open; nothing when its files cannot be read.
std::optional<std::set<std::uint64_t>> process_socket_inodes(const std::string& proc,
                                                             std::int64_t pid);
// The process that holds a socket open, looked for among every process whose files can be read.
std::optional<std::int64_t> socket_holder(const std::string& proc, std::uint64_t inode);

}  // namespace vantorix
