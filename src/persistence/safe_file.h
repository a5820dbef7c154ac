#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace vantorix {

// Whole-file operations for the identity store. Each throws std::runtime_error with a readable
// message ("<what> <path>: <reason>") on failure.

// The file's bytes.
std::string read_file_bytes(const std::filesystem::path& path);

// Replaces `target` with `bytes` so that, however the process is interrupted, `target` is either
// the old complete file or the new one: a uniquely named temporary file in the same folder is
// written, flushed to disk and renamed over `target`. A failed attempt removes its temporary file.
void replace_file_atomically(const std::filesystem::path& target, std::string_view bytes);

// The temporary files replace_file_atomically makes for `target` are named
// "<target file name><temp_file_marker()><random hex>".
std::string_view temp_file_marker();

// Renames `path` to "<path>.bad-YYYYmmdd-HHMMSS" (local time), adding "-2", "-3", ... when that
// name is taken, and returns the new path. An existing file is never replaced.
std::filesystem::path set_aside_file(const std::filesystem::path& path);

}  // namespace vantorix
