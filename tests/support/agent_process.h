#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vantorix::testing_support {

// The agent binary copied into a fresh folder and run with its own HOME, so nothing touches the
// developer's real files. Console output (stdout and stderr) goes to console.txt in that folder.
class AgentSandbox {
 public:
  AgentSandbox();
  ~AgentSandbox();  // kills whatever it started that still runs

  const std::filesystem::path& bin_dir() const { return bin_.path(); }
  const std::filesystem::path& home() const { return home_.path(); }
  std::filesystem::path binary() const { return bin_.path() / "vantorix-agent"; }
  std::filesystem::path log_file() const { return bin_.path() / "vantorix_agent.log"; }

  // Environment for started agents: HOME and XDG_* point into the sandbox, DISPLAY is removed
  // unless set here.
  std::map<std::string, std::string>& env() { return env_; }
  // Starts later agents with this soft and hard limit on open files (as a shell's ulimit).
  void set_open_file_limit(std::size_t limit) { open_file_limit_ = limit; }

  // Starts an agent; returns its pid. Output goes to console file `console_name`.
  pid_t start(const std::vector<std::string>& args = {},
              const std::string& console_name = "console.txt");
  // Waits until `pid` exits; its exit status, or nothing on time-out (-signal when killed).
  std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds timeout);
  void interrupt(pid_t pid);  // Ctrl+C
  void kill(pid_t pid);

  std::string console(const std::string& console_name = "console.txt") const;
  std::string log_text() const;
  // Waits until the console holds `text`.
  bool wait_for_console(const std::string& text, std::chrono::milliseconds timeout,
                        const std::string& console_name = "console.txt") const;
  // Waits until the agent answers on its port.
  static bool wait_for_port(int port, std::chrono::milliseconds timeout);

 private:
  TempDir bin_{"vantorix-bin"};
  TempDir home_{"vantorix-home"};
  std::map<std::string, std::string> env_;
  std::vector<pid_t> started_;
  std::optional<std::size_t> open_file_limit_;
};

std::string read_file(const std::filesystem::path& path);

}  // namespace vantorix::testing_support
