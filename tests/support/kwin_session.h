#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace vantorix::testing_support {

// Why a headless KWin cannot run here (a missing program), or nothing.
std::optional<std::string> kwin_unavailable();

// A headless KWin (`kwin_wayland --virtual`, no XWayland) on a private session D-Bus, and the
// Wayland clients a test starts in it. KWin runs from a copy of its binary in the session's
// own folder: the copy carries no file capability, which a container refuses to start.
// Everything started is killed by its pid, newest first, when the object goes.
class KwinSession {
 public:
  KwinSession();
  ~KwinSession();
  KwinSession(const KwinSession&) = delete;
  KwinSession& operator=(const KwinSession&) = delete;

  // For the agent's environment: the runtime folder, the socket's name, the bus address.
  const std::string& runtime_dir() const { return runtime_dir_; }
  const std::string& wayland_display() const { return socket_; }
  const std::string& bus_address() const { return bus_address_; }

  // Starts `argv` as a Wayland client of this KWin; its pid (the program's own).
  pid_t start_client(const std::vector<std::string>& argv);
  // Whether KWin has a script of that name loaded; nothing when KWin could not be asked.
  std::optional<bool> script_loaded(const std::string& plugin) const;
  pid_t kwin_pid() const { return kwin_->pid(); }
  // Kills KWin (and with it its clients' connections).
  void kill_kwin() { kwin_->stop(); }

 private:
  std::vector<std::string> command(const std::vector<std::string>& argv) const;

  TempDir runtime_{"vantorix-kwin"};
  std::string runtime_dir_;
  std::string socket_ = "wayland-vantorix";
  std::string bus_address_;
  std::map<std::string, std::string> env_;
  std::unique_ptr<ChildProcess> bus_;
  std::unique_ptr<ChildProcess> kwin_;
  std::vector<std::unique_ptr<ChildProcess>> clients_;
};

}  // namespace vantorix::testing_support
