// Built when the desktop components are left out: there is never a tray to update.
#include "tray/tray_status.h"

namespace vantorix {
void update_tray_status(bool) {}
}  // namespace vantorix

// Start-up never reaches these in a build without the tray: the facade reports it unavailable.
#include <stdexcept>

#include "tray/tray_status.h"

namespace vantorix {
TrayIcon* setup_tray(State&) { throw std::runtime_error("tray not built"); }
void stop_tray(TrayIcon*) {}
bool join_tray(TrayIcon*, std::chrono::milliseconds) { return true; }
}  // namespace vantorix
