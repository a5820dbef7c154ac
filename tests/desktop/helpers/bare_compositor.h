#pragma once
#include <filesystem>
#include <string>
#include <thread>

struct wl_display;

namespace vantorix::testing_support {

// A Wayland display that announces a compositor and a seat and no data-control protocol, as
// GNOME's mutter does: served on its own thread from the socket "wayland-bare" in `runtime_dir`,
// which must be XDG_RUNTIME_DIR while it is made.
class BareCompositor {
 public:
  explicit BareCompositor(const std::filesystem::path& runtime_dir);
  ~BareCompositor();
  BareCompositor(const BareCompositor&) = delete;
  BareCompositor& operator=(const BareCompositor&) = delete;

  // The socket's full path, for WAYLAND_DISPLAY.
  std::string socket() const { return socket_; }

 private:
  wl_display* display_ = nullptr;
  std::string socket_;
  std::thread thread_;
};

}  // namespace vantorix::testing_support
