#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "core/state.h"

#ifdef _WIN32
#include "tray/common/tray_menu_items.h"
#else
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tray/tray_channel.h"
#include "tray/tray_status.h"
#endif

namespace vantorix {

#ifdef _WIN32
class NotifyIconWindow;
#else
class TrayHelperProcess;

// How the tray's helper program is found and watched.
struct TrayHelperSetup {
  // The helper program (a path) and its arguments.
  std::vector<std::string> argv;
  // Whether a display answers now; asked before each start of the helper.
  std::function<bool()> display_answers;
  // The longest start() waits for the helper's first answer.
  std::chrono::milliseconds first_answer_limit{5000};
  // How often a lost tray looks for a display again.
  std::chrono::milliseconds display_poll{3000};
  // The pause after a helper that came back without showing its icon.
  std::chrono::milliseconds retry_after_failure{30000};
  // Starts TrayIconThread with `body`; throws std::system_error when no thread can be made.
  std::function<std::thread(std::function<void()>)> start_thread = [](std::function<void()> body) {
    return std::thread(std::move(body));
  };
};

// The helper `vantorix-tray` beside the running executable, with this system's display probe.
TrayHelperSetup default_tray_helper();
#endif

// The agent's tray icon, one interface on every system. On Linux and macOS the icon, its toolkit
// and its loop live in a helper process, so a display that goes away can only end the helper:
// TrayIconThread watches it, relays its log entries and menu choices, and starts a new one when
// a display answers again. On Windows TrayIconThread makes the icon's hidden window, runs its
// message loop and the menu's actions; other threads reach it only by posted messages.
class TrayIcon {
 public:
#ifdef _WIN32
  explicit TrayIcon(State& state_ref);
#else
  explicit TrayIcon(State& state_ref, TrayHelperSetup setup = default_tray_helper());
#endif
  // Stops the tray and waits for its thread (ending a helper that does not end by itself).
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Starts the icon and TrayIconThread once. Without a display, a tray host or a window for the
  // icon it logs a warning and the tray stays stopped; waits at most a few seconds (the
  // helper's first_answer_limit) for the first answer.
  void start();
  // Shows the latest scan's verdict; dropped while no icon is shown. Never waits for the loop.
  void update_status(bool is_clean);
  // Ends the icon and its loop; from any thread, never waits for the loop.
  void stop();
  // Waits up to `timeout` for TrayIconThread to finish and joins it. True when no tray thread
  // is left.
  bool join(std::chrono::milliseconds timeout);
  bool running() const { return running_.load(); }

  // The menu's actions, run on TrayIconThread.
  void show_status();
  [[noreturn]] void quit_app();

 private:
#ifdef _WIN32
  // What TrayIconThread made of its start: the icon's window (yes), no window (no tray here),
  // or nothing after a failure it has logged.
  enum class Made { waiting, yes, no, failed };

  void run();
  void act(TrayAction action);
  void made(Made outcome);
  void announced();
#else
  enum class Answer { available, unavailable, ended, none };
  enum class Outcome { unavailable, ended, ended_shown };

  Answer first_answer(TrayHelperProcess& helper, std::chrono::milliseconds limit);
  // TrayIconThread's body: serves the helper, and after a loss starts a new one.
  void watch(std::unique_ptr<TrayHelperProcess> helper);
  // Serves one helper until it ends (or ignores a stop too long).
  Outcome serve(TrayHelperProcess& helper, bool restarted);
  void handle(const TrayMessage& message, bool& shown, bool restarted);
  // Null when stop() came first.
  std::unique_ptr<TrayHelperProcess> relaunch_when_display_answers(std::chrono::milliseconds pause);
  std::unique_ptr<TrayHelperProcess> launch();
  void attach(TrayHelperProcess* helper);
  bool wait_stop(std::chrono::milliseconds pause);
  void remove_runtime_dir();
#endif
  void finished();

  State& state_;
#ifndef _WIN32
  TrayHelperSetup setup_;
#endif
  std::atomic<bool> running_{false};
  std::mutex lock_;
  std::condition_variable changed_;
  bool stop_requested_ = false;  // guarded by lock_
  bool finished_ = false;        // guarded by lock_: TrayIconThread has ended
  // Made by start() only, on the thread that owns the tray.
  std::optional<std::thread> thread_;
#ifdef _WIN32
  NotifyIconWindow* icon_ = nullptr;  // guarded by lock_; owned by TrayIconThread
  Made made_ = Made::waiting;         // guarded by lock_
  bool announced_ = false;            // guarded by lock_: start() has logged its line
#else
  TrayHelperProcess* helper_ = nullptr;  // guarded by lock_; the one TrayIconThread serves
  bool shown_ = false;                   // guarded by lock_: the helper's icon exists
  // The helper's messages not handled yet: start() reads the first, then TrayIconThread.
  TrayMessageReader reader_;
  // TrayIconThread's own: set when serve() first sees the stop; a helper still there then
  // is killed.
  std::optional<std::chrono::steady_clock::time_point> stop_deadline_;
  // The private runtime folder made for the toolkit when the session had none: start() makes
  // it, TrayIconThread removes it when it ends.
  std::optional<std::filesystem::path> runtime_dir_;
#endif
};

}  // namespace vantorix
