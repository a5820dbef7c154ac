#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace vantorix::testing_support {

struct ToolOutput {
  int status = -1;  // exit status; -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs `exe` with `args` and exactly the environment `env` ("NAME=value" entries), standard
// input empty, and collects its output through files in `scratch`.
ToolOutput run_with_env(const std::filesystem::path& exe, const std::vector<std::string>& args,
                        const std::vector<std::string>& env, const std::filesystem::path& scratch);

}  // namespace vantorix::testing_support
