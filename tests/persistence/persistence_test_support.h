#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/json.h"

namespace vantorix::testing_support {

void write_text(const std::filesystem::path& path, const std::string& text);
std::string read_text(const std::filesystem::path& path);

// Log messages without their "[time] " prefix, one per line of captured standard output.
std::vector<std::string> log_messages(const std::string& captured_stdout);

// Names in `dir` that contain `marker` (".tmp-" for temporary files, ".bad-" for set-aside ones).
std::vector<std::string> names_containing(const std::filesystem::path& dir,
                                          const std::string& marker);

// True for a local timestamp as the store writes it.
bool is_iso_timestamp(const std::string& text);

struct ChildRun {
  int exit_code = -1;  // the child's status, or minus the signal that ended it
  std::string output;  // everything the child wrote to standard output
};

// Runs `body` in a forked child with standard output captured. With `unprivileged`, a child of
// root first becomes "nobody" so that file permissions apply to it.
ChildRun run_in_child(const std::function<int()>& body, bool unprivileged);

}  // namespace vantorix::testing_support
