#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/state.h"
#include "tray/tray_channel.h"
#include "tray/tray_status.h"

namespace vantorix {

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
};

// The helper `vantorix-tray` beside the running executable, with the X display probe.
TrayHelperSetup default_tray_helper();

// The agent's tray icon. The icon, its toolkit and its loop live in a helper process, so a
// display that goes away can only end the helper: TrayIconThread watches it, relays its log
// entries and menu choices, and starts a new one when a display answers again.
class TrayIcon {
 public:
  explicit TrayIcon(State& state_ref, TrayHelperSetup setup = default_tray_helper());
  // Stops the tray and waits for its thread (ending a helper that does not end by itself).
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Starts the helper and TrayIconThread once. Without a display or a tray host it logs a
  // warning and the tray stays stopped; waits at most first_answer_limit for the helper.
  void start();
  // Shows the latest scan's verdict; dropped while no icon is shown.
  void update_status(bool is_clean);
  // Ends the icon and its helper; from any thread, never waits for the helper.
  void stop();
  // Waits up to `timeout` for TrayIconThread to finish and joins it. True when no tray thread
  // is left.
  bool join(std::chrono::milliseconds timeout);
  bool running() const { return running_.load(); }

  // The menu's actions, run on TrayIconThread when the helper reports a choice.
  void show_status();
  [[noreturn]] void quit_app();

 private:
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
  void finished();
  void remove_runtime_dir();

  State& state_;
  TrayHelperSetup setup_;
  std::atomic<bool> running_{false};
  std::mutex lock_;
  std::condition_variable changed_;
  TrayHelperProcess* helper_ = nullptr;  // guarded by lock_; the one TrayIconThread serves
  bool shown_ = false;                   // guarded by lock_: the helper's icon exists
  bool stop_requested_ = false;          // guarded by lock_
  bool finished_ = false;                // guarded by lock_: TrayIconThread has ended
  // The helper's messages not handled yet: start() reads the first, then TrayIconThread.
  TrayMessageReader reader_;
  // Made by start() only, on the thread that owns the tray.
  std::optional<std::thread> thread_;
  // The private runtime folder made for the toolkit when the session had none: start() makes
  // it, TrayIconThread removes it when it ends.
  std::optional<std::filesystem::path> runtime_dir_;
};

}  // namespace vantorix
