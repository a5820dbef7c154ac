#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorix {

// Outcome of running one external program.
struct RunResult {
  enum class Status {
    exited,     // ran to the end; see exit_code
    missing,    // not found on the search path
    timed_out,  // killed after its time-out
    failed,     // could not be started for another reason, or its output was too large
    stopped,    // killed because the output's reader had what it needed
  };
  Status status = Status::failed;
  int exit_code = -1;  // the exit status, or minus the signal number that ended the program
  std::string output;  // raw standard output bytes
  std::string error;   // text of the failure, for log lines

  bool ok() const { return status == Status::exited && exit_code == 0; }
};

// Runs `argv[0]` (searched on PATH) with the arguments, never through a shell. Standard output
// is captured (at most `max_output` bytes), standard error discarded, standard input empty. The
// program runs in a process group of its own; the group is killed when the program runs past
// `timeout` or writes more than `max_output` bytes. Safe to call from many threads at once.
RunResult run_program(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                      std::size_t max_output = 64u << 20);

// Like run_program, but hands standard output to `sink` piece by piece as it arrives and keeps
// none of it (`output` stays empty). When `sink` answers false the program's group is killed
// at once and the status is `stopped`; once the program has ended, the rest of its output is
// still handed over until `sink` answers false, and the status stays `exited`.
RunResult run_program_streaming(const std::vector<std::string>& argv,
                                std::chrono::milliseconds timeout,
                                const std::function<bool(std::string_view)>& sink);

// The command as one readable line for error texts: arguments joined by spaces, an empty
// argument shown as ''.
std::string command_text(const std::vector<std::string>& argv);

}  // namespace vantorix
