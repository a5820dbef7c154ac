#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "core/state.h"
#include "tray/common/tray_menu_items.h"

namespace vantorix {

class NotifyIconWindow;

// The agent's tray icon on Windows. TrayIconThread makes the icon's hidden window, runs its
// message loop and the menu's actions; other threads reach it only by posted messages.
class TrayIcon {
 public:
  explicit TrayIcon(State& state_ref);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Starts TrayIconThread once. When no window can be made for the icon (no desktop) it logs a
  // warning and the tray stays stopped; waits at most a few seconds for the thread's answer.
  void start();
  // Shows the latest scan's verdict; dropped while no icon exists. Never waits for the loop.
  void update_status(bool is_clean);
  // Removes the icon and ends the loop; from any thread, never waits for the loop.
  void stop();
  // Waits up to `timeout` for TrayIconThread to finish and joins it. True when no tray thread
  // is left.
  bool join(std::chrono::milliseconds timeout);
  bool running() const { return running_.load(); }

  void show_status();
  [[noreturn]] void quit_app();

 private:
  // What TrayIconThread made of its start: the icon's window (yes), no window (no tray here),
  // or nothing after a failure it has logged.
  enum class Made { waiting, yes, no, failed };

  void run();
  void act(TrayAction action);
  void made(Made outcome);
  void announced();
  void finished();

  State& state_;
  std::atomic<bool> running_{false};
  std::mutex lock_;
  std::condition_variable changed_;
  NotifyIconWindow* icon_ = nullptr;  // guarded by lock_; owned by TrayIconThread
  bool stop_requested_ = false;       // guarded by lock_
  Made made_ = Made::waiting;         // guarded by lock_
  bool announced_ = false;            // guarded by lock_: start() has logged its line
  bool finished_ = false;             // guarded by lock_
  std::optional<std::thread> thread_;
};

}  // namespace vantorix
