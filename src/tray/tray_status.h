#pragma once
#include <chrono>

namespace vantorix {

class State;
// The system's tray icon (tray/tray_icon.h).
class TrayIcon;

// Creates the one tray for `state_ref`, starts it and returns it. Never returns null; whether
// the tray runs shows in the log.
TrayIcon* setup_tray(State& state_ref);

// Shows the latest scan's verdict in the tray; does nothing when there is no tray.
void update_tray_status(bool is_clean);

// Ends the tray's icon; safe from any thread, never waits for the icon's loop.
void stop_tray(TrayIcon* tray);

// After stop_tray at shutdown: waits up to `timeout` for the tray thread to end and joins it.
// True when no tray thread is left.
bool join_tray(TrayIcon* tray, std::chrono::milliseconds timeout);

}  // namespace vantorix
