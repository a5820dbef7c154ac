#include "tray/tray_status.h"

#include <atomic>

#include "tray/tray_icon.h"

namespace vantorix {
namespace {

// The one tray; set once at start-up before any scan runs, never destroyed.
std::atomic<TrayIcon*> _tray_icon{nullptr};

}  // namespace

TrayIcon* setup_tray(State& state_ref) {
  auto* tray = new TrayIcon(state_ref);
  _tray_icon.store(tray);
  tray->start();
  return tray;
}

void update_tray_status(bool is_clean) {
  if (TrayIcon* tray = _tray_icon.load()) tray->update_status(is_clean);
}

void stop_tray(TrayIcon* tray) {
  if (tray != nullptr) tray->stop();
}

bool join_tray(TrayIcon* tray, std::chrono::milliseconds timeout) {
  return tray == nullptr || tray->join(timeout);
}

}  // namespace vantorix
