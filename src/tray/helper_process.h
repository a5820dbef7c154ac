#pragma once
#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "tray/tray_channel.h"

namespace vantorix {

// One running tray helper and the agent's end of the socket to it.
class TrayHelperProcess {
 public:
  // Starts argv[0] (a path, not searched) with its end of a new socket as descriptor 3, in a
  // process group of its own (a Ctrl+C meant for the agent does not reach it), standard streams
  // on /dev/null. `extra_env` entries ("NAME=value") replace or add to the environment.
  // Throws std::runtime_error when it cannot be started.
  TrayHelperProcess(const std::vector<std::string>& argv,
                    const std::vector<std::string>& extra_env);
  // Ends the helper if it still runs (SIGKILL) and reaps it.
  ~TrayHelperProcess();
  TrayHelperProcess(const TrayHelperProcess&) = delete;
  TrayHelperProcess& operator=(const TrayHelperProcess&) = delete;

  enum class Read { data, timeout, ended };
  // Waits up to `timeout` for bytes and feeds what came to `reader`; `ended` once the helper
  // closed its end (it ended, or it died).
  Read read_some(TrayMessageReader& reader, std::chrono::milliseconds timeout);

  // Sends one encoded message without ever waiting: 0, or the error number when it could not
  // go out whole (EAGAIN while the helper's side is full, EPIPE once it has gone).
  int send(std::string_view line);

  // Waits up to `grace` for the helper to end by itself, then kills it; reaps it either way.
  void finish(std::chrono::milliseconds grace);

  pid_t pid() const { return pid_; }
  // After finish(): the helper ended by itself with status 0.
  bool exited_cleanly() const { return clean_exit_; }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  bool reaped_ = false;
  bool clean_exit_ = false;
};

}  // namespace vantorix
