#pragma once
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/state.h"
#include "tray/tray_status.h"

class QMenu;
class QSystemTrayIcon;

namespace vantorix {

// The agent's tray icon. QApplication and every Qt object live on TrayIconThread; other
// threads reach the icon only through queued calls that never wait for its loop.
class TrayIcon {
 public:
  explicit TrayIcon(State& state_ref);
  // Stops the tray and waits for its thread: the thread uses this object until it ends.
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Starts TrayIconThread once. Without a display or a tray host it logs a warning and the
  // tray stays stopped.
  void start();
  // Shows the latest scan's verdict; dropped while the icon is not shown yet.
  void update_status(bool is_clean);
  // Ends the loop and removes the icon; from any thread, never waits for the loop.
  void stop();
  // Waits up to `timeout` for TrayIconThread to finish and joins it. True when no tray thread
  // is left.
  bool join(std::chrono::milliseconds timeout);
  bool running() const { return running_.load(); }

  // TrayIconThread's side.
  void _run();
  // The tray's menu, owned by the caller; null after logging when it cannot be built.
  QMenu* _menu();
  void show_status();
  [[noreturn]] void quit_app();

 private:
  struct Startup;

  void thread_main(const std::shared_ptr<Startup>& startup,
                   std::optional<std::filesystem::path> runtime_dir);
  bool store_icon(QSystemTrayIcon* icon);
  void clear_icon();

  State& state_;
  std::atomic<bool> running_{false};
  std::mutex lock_;
  QSystemTrayIcon* icon_ = nullptr;  // guarded by lock_
  bool stop_requested_ = false;      // guarded by lock_
  // Used by start() and join() only, on the thread that owns the tray.
  std::optional<std::thread> thread_;
  std::shared_ptr<Startup> startup_;
  // The private runtime folder made for Qt when the session had none; Quit removes it too.
  std::optional<std::filesystem::path> runtime_dir_;
};

// Creates the one tray for `state_ref`, starts it and returns it. Never returns null; whether
// the tray runs shows in the log.
TrayIcon* setup_tray(State& state_ref);

// Ends the tray's loop and removes the icon; safe from any thread, never waits for the loop.
void stop_tray(TrayIcon* tray);

// After stop_tray at shutdown: waits up to `timeout` for the tray thread to end and joins it.
// True when no tray thread is left.
bool join_tray(TrayIcon* tray, std::chrono::milliseconds timeout);

}  // namespace vantorix
