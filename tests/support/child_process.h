#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vantorix::testing_support {

// A program started in the background for a test and killed (by its pid) when the object goes.
// Its standard input, output and error are /dev/null.
class ChildProcess {
 public:
  // Runs `program` with `argv` (argv[0] included, so it may differ from the program's name).
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& argv);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // True while the program has not ended.
  bool running();
  // Kills the program and waits for it. Harmless when it has ended.
  void stop();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

// Polls `condition` until it holds or `limit` passes; answers whether it held. Limits here
// are generous upper bounds for slow machines, never measurements.
bool wait_until(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(20));

// True when the process has ended (gone, or a zombie left to its parent).
bool process_ended(pid_t pid);

}  // namespace vantorix::testing_support
