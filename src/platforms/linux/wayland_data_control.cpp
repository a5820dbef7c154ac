#include "platforms/linux/wayland_data_control.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "platforms/process_runner.h"

namespace vantorix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kProbeTimeout = 1s;
constexpr auto kRetryAfter = 30s;

struct Probe {
  std::vector<std::string> names;
  bool done = false;
};

void on_global(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
  static_cast<Probe*>(data)->names.emplace_back(interface);
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {on_global, on_global_remove};

void on_done(void* data, wl_callback*, std::uint32_t) { static_cast<Probe*>(data)->done = true; }
const wl_callback_listener kDoneListener = {on_done};

// Owns the connection and its two objects.
struct Connection {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_callback* sync = nullptr;
  ~Connection() {
    if (sync != nullptr) wl_callback_destroy(sync);
    if (registry != nullptr) wl_registry_destroy(registry);
    if (display != nullptr) wl_display_disconnect(display);
  }
};

// Reads events until `probe.done` or the deadline; never blocks past it.
void read_until_done(wl_display* display, Probe& probe, Clock::time_point deadline) {
  while (!probe.done) {
    while (wl_display_prepare_read(display) != 0) {
      if (wl_display_dispatch_pending(display) < 0) throw std::runtime_error("Wayland error");
      if (probe.done) return;
    }
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(display);
      throw std::runtime_error("the Wayland compositor closed the connection");
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd fd{wl_display_get_fd(display), POLLIN, 0};
    int ready = left.count() > 0 ? ::poll(&fd, 1, static_cast<int>(left.count())) : 0;
    if (ready <= 0) {
      wl_display_cancel_read(display);
      if (ready < 0 && errno == EINTR) continue;
      throw std::runtime_error("the Wayland compositor did not answer in time");
    }
    if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) {
      throw std::runtime_error("the Wayland compositor closed the connection");
    }
  }
}

// "wl-clipboard 2.1.0" -> {2, 1}.
std::optional<std::pair<int, int>> version_of(std::string_view text) {
  auto at = text.find("wl-clipboard ");
  if (at == std::string_view::npos) return std::nullopt;
  text.remove_prefix(at + 13);
  int major = 0, minor = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), major);
  if (ec != std::errc() || p == text.data() + text.size() || *p != '.') return std::nullopt;
  auto [q, ec2] = std::from_chars(p + 1, text.data() + text.size(), minor);
  if (ec2 != std::errc() || q == p + 1) return std::nullopt;
  return std::pair{major, minor};
}

bool announces(const std::vector<std::string>& globals, std::string_view name) {
  return std::find(globals.begin(), globals.end(), name) != globals.end();
}

// Asks the compositor and wl-paste; nothing when either could not be asked.
std::optional<bool> probe_session() {
  std::vector<std::string> globals;
  try {
    globals = wayland_globals(kProbeTimeout);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // wl-paste is not even asked its version where the compositor offers no data control.
  if (!announces(globals, "zwlr_data_control_manager_v1") &&
      !announces(globals, "ext_data_control_manager_v1")) {
    return false;
  }
  RunResult r = run_program({"wl-paste", "--version"}, 3s, 64 * 1024);
  if (r.status == RunResult::Status::missing) return false;
  if (!r.ok()) return std::nullopt;
  return wl_paste_reads_without_window(globals, r.output);
}

}  // namespace

std::vector<std::string> wayland_globals(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  Connection c;
  c.display = wl_display_connect(nullptr);
  if (c.display == nullptr) throw std::runtime_error("no Wayland compositor to connect to");
  Probe probe;
  c.registry = wl_display_get_registry(c.display);
  c.sync = wl_display_sync(c.display);
  if (c.registry == nullptr || c.sync == nullptr) throw std::runtime_error("Wayland error");
  wl_registry_add_listener(c.registry, &kRegistryListener, &probe);
  wl_callback_add_listener(c.sync, &kDoneListener, &probe);
  read_until_done(c.display, probe, deadline);
  return probe.names;
}

bool wl_paste_reads_without_window(const std::vector<std::string>& globals,
                                   std::string_view wl_paste_version) {
  auto version = version_of(wl_paste_version);
  if (!version) return false;
  if (announces(globals, "zwlr_data_control_manager_v1")) return true;
  return announces(globals, "ext_data_control_manager_v1") && *version >= std::pair{2, 2};
}

bool session_has_wayland_data_control(const DesktopSession& session) {
  if (session.kind != DesktopSession::Kind::wayland) return false;
  struct Known {
    std::optional<bool> answer;
    Clock::time_point asked;
  };
  static std::mutex mutex;
  static std::map<std::string, Known> known;
  const char* display = std::getenv("WAYLAND_DISPLAY");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string key =
      std::string(runtime != nullptr ? runtime : "") + "|" + (display != nullptr ? display : "");
  {
    std::lock_guard lock(mutex);
    auto it = known.find(key);
    if (it != known.end() &&
        (it->second.answer.has_value() || Clock::now() - it->second.asked < kRetryAfter)) {
      return it->second.answer.value_or(false);
    }
  }
  // Asked outside the lock: two threads may both ask once, which costs nothing but a probe.
  std::optional<bool> answer = probe_session();
  std::lock_guard lock(mutex);
  known[key] = Known{answer, Clock::now()};
  return answer.value_or(false);
}

}  // namespace vantorix
