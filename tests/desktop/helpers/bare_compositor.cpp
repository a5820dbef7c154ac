#include "helpers/bare_compositor.h"

#include <wayland-server.h>

#include <stdexcept>

namespace vantorix::testing_support {
namespace {

// Binding creates the resource and nothing more: the agent only reads the registry.
void bind_any(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
  auto* interface = static_cast<const wl_interface*>(data);
  wl_resource_create(client, interface, static_cast<int>(version), id);
}

}  // namespace

BareCompositor::BareCompositor(const std::filesystem::path& runtime_dir) {
  socket_ = (runtime_dir / "wayland-bare").string();
  display_ = wl_display_create();
  if (display_ == nullptr) throw std::runtime_error("wl_display_create failed");
  // The socket's name is taken inside XDG_RUNTIME_DIR, which the caller points at runtime_dir.
  if (wl_display_add_socket(display_, "wayland-bare") != 0) {
    wl_display_destroy(display_);
    throw std::runtime_error("cannot listen on " + socket_);
  }
  wl_global_create(display_, &wl_compositor_interface, 4,
                   const_cast<wl_interface*>(&wl_compositor_interface), bind_any);
  wl_global_create(display_, &wl_seat_interface, 5, const_cast<wl_interface*>(&wl_seat_interface),
                   bind_any);
  wl_global_create(display_, &wl_data_device_manager_interface, 3,
                   const_cast<wl_interface*>(&wl_data_device_manager_interface), bind_any);
  thread_ = std::thread([d = display_] { wl_display_run(d); });
}

BareCompositor::~BareCompositor() {
  wl_display_terminate(display_);
  thread_.join();
  wl_display_destroy(display_);
}

}  // namespace vantorix::testing_support
