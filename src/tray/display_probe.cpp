#include "tray/display_probe.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vantorix {
namespace {

// libxcb is loaded at run time: the agent itself needs no X11 library to build, and a machine
// without it cannot run Qt's X11 plugin either.
using XcbConnect = void* (*)(const char*, int*);
using XcbHasError = int (*)(void*);
using XcbDisconnect = void (*)(void*);

}  // namespace

bool x_display_reachable() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return false;
  void* lib = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) return false;
  auto connect = reinterpret_cast<XcbConnect>(dlsym(lib, "xcb_connect"));
  auto has_error = reinterpret_cast<XcbHasError>(dlsym(lib, "xcb_connection_has_error"));
  auto disconnect = reinterpret_cast<XcbDisconnect>(dlsym(lib, "xcb_disconnect"));
  bool reachable = false;
  if (connect != nullptr && has_error != nullptr && disconnect != nullptr) {
    void* connection = connect(display, nullptr);
    reachable = connection != nullptr && has_error(connection) == 0;
    // A failed connection is still an object that must be freed.
    if (connection != nullptr) disconnect(connection);
  }
  dlclose(lib);
  return reachable;
}

std::optional<std::filesystem::path> make_runtime_dir() {
  const char* current = std::getenv("XDG_RUNTIME_DIR");
  if (current != nullptr && *current != '\0') return std::nullopt;
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) return std::nullopt;
  std::string pattern = (base / "vantorix-runtime-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp makes the folder with mode 0700.
  if (mkdtemp(buffer.data()) == nullptr) return std::nullopt;
  return std::filesystem::path(buffer.data());
}

}  // namespace vantorix
