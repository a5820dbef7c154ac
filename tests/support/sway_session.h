#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace vantorix::testing_support {

// Why a headless sway cannot run here (a missing program), or nothing.
std::optional<std::string> sway_unavailable();

// A headless sway (no GPU, no input devices, software rendering, no XWayland) and the Wayland
// clients a test starts in it. sway refuses to run as root, so under root the compositor and
// its clients run as the unprivileged user `vantorix-wayland`, made when missing. Everything
// started is killed by its pid, newest first, when the object goes.
class SwaySession {
 public:
  SwaySession();
  ~SwaySession();
  SwaySession(const SwaySession&) = delete;
  SwaySession& operator=(const SwaySession&) = delete;

  // Full paths of the compositor's sockets: for WAYLAND_DISPLAY and SWAYSOCK.
  const std::string& wayland_socket() const { return wayland_socket_; }
  const std::string& sway_socket() const { return sway_socket_; }

  // Starts `argv` as a client of this compositor (as the session's user).
  void start_client(const std::vector<std::string>& argv);
  // Runs swaymsg against this compositor; its standard output, or nothing when it failed.
  std::optional<std::string> swaymsg(const std::vector<std::string>& args) const;

 private:
  std::vector<std::string> client_command(const std::vector<std::string>& argv) const;

  TempDir runtime_{"vantorix-sway"};
  std::map<std::string, std::string> env_;
  std::optional<std::pair<unsigned, unsigned>> user_;  // uid, gid when running as root
  std::string wayland_socket_;
  std::string sway_socket_;
  std::vector<std::unique_ptr<ChildProcess>> started_;
};

}  // namespace vantorix::testing_support
