#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "core/state.h"
#include "tray/tray_status.h"

namespace vantorix {

class TrayIcon;

// Creates the one tray for `state_ref`, starts it and returns it. Never returns null.
TrayIcon* setup_tray(State& state_ref);

// Ends the tray's loop and removes the icon; safe from any thread, never waits for the loop.
void stop_tray(TrayIcon* tray);

}  // namespace vantorix
