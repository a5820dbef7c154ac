#pragma once
#include <chrono>
#include <string>
#include <vector>

namespace vantorix {

// Outcome of running one external program.
struct RunResult {
  enum class Status {
    exited,     // ran to the end; see exit_code
    missing,    // not found on the search path
    timed_out,  // killed after its time-out
    failed,     // could not be started for another reason, or its output was too large
  };
  Status status = Status::failed;
  int exit_code = -1;
  std::string output;  // raw standard output bytes
  std::string error;   // text of the failure, for log lines

  bool ok() const { return status == Status::exited && exit_code == 0; }
};

// Runs `argv[0]` (searched on PATH) with the arguments, never through a shell. Standard output
// is captured (at most `max_output` bytes), standard error discarded, standard input empty. The
// program is killed when it runs past `timeout`.
RunResult run_program(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                      std::size_t max_output = 64u << 20);

}  // namespace vantorix
