#include "tray/tray_icon.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

#include "core/error_text.h"
#include "core/exe_path.h"
#include "core/logger.h"
#include "core/process_exit.h"
#include "platforms/thread_name.h"
#include "tray/common/tray_menu_items.h"
#include "tray/display_probe.h"
#include "tray/helper_process.h"
#include "tray/status_entries.h"
#include "tray/tray_channel.h"

namespace vantorix {
namespace {

using namespace std::chrono_literals;
namespace msg = tray_message;

constexpr const char* kNoTray = "  ⚠️ System tray not available - tray icon disabled";
constexpr const char* kLost =
    "  ⚠️ Tray icon lost (its display went away) - it comes back when a display answers";
// After stop(), how long a helper may take to end by itself before it is killed.
constexpr auto kStopGrace = 3s;
// How often TrayIconThread looks at stop() while a helper runs.
constexpr auto kServeSlice = 500ms;

std::string seconds_text(std::chrono::milliseconds d) {
  return std::to_string((d.count() + 999) / 1000);
}

}  // namespace

TrayHelperSetup default_tray_helper() {
  TrayHelperSetup setup;
  std::filesystem::path dir = executable_dir().value_or(std::filesystem::path("."));
  setup.argv = {(dir / "vantorix-tray").string()};
  setup.display_answers = tray_display_answers;
  return setup;
}

TrayIcon::TrayIcon(State& state_ref, TrayHelperSetup setup)
    : state_(state_ref), setup_(std::move(setup)) {}

TrayIcon::~TrayIcon() {
  stop();
  if (thread_) thread_->join();
  remove_runtime_dir();
}

void TrayIcon::remove_runtime_dir() {
  if (!runtime_dir_) return;
  std::error_code ec;
  std::filesystem::remove_all(*runtime_dir_, ec);
  runtime_dir_.reset();
}

std::unique_ptr<TrayHelperProcess> TrayIcon::launch() {
  std::vector<std::string> env;
  if (runtime_dir_) env.push_back("XDG_RUNTIME_DIR=" + runtime_dir_->string());
  return std::make_unique<TrayHelperProcess>(setup_.argv, env);
}

void TrayIcon::start() {
  if (running_.load()) return;
  // One tray thread per tray: a tray that ran and was stopped stays stopped.
  if (thread_) return;
  try {
    if (!setup_.display_answers || !setup_.display_answers()) {
      log(kNoTray);
      return;
    }
    if (!runtime_dir_) runtime_dir_ = make_runtime_dir();
    std::unique_ptr<TrayHelperProcess> helper = launch();
    // Bounded: a stalled display or session bus must not hold start-up.
    const Answer answer = first_answer(*helper, setup_.first_answer_limit);
    if (answer == Answer::unavailable || answer == Answer::ended) {
      helper->finish(1s);
      remove_runtime_dir();
      log(kNoTray);
      return;
    }
    running_.store(true);
    if (answer == Answer::available) {
      log("  ✅ Tray icon thread started (non-daemon)");
    } else {
      log("  ⚠️ Tray did not answer within " + seconds_text(setup_.first_answer_limit) +
          " seconds - going on without it; the icon may still appear");
    }
    try {
      thread_.emplace(setup_.start_thread(
          [this, raw = helper.get()] { watch(std::unique_ptr<TrayHelperProcess>(raw)); }));
      helper.release();  // TrayIconThread owns it now
    } catch (...) {
      // No thread will serve the helper: end it and reap it here.
      helper.reset();
      remove_runtime_dir();
      throw;
    }
  } catch (...) {
    const std::exception_ptr err = std::current_exception();
    running_.store(false);
    log("  ⚠️ Tray start failed: " + error_text(err));
    log("     " + trace_text(err));
  }
}

TrayIcon::Answer TrayIcon::first_answer(TrayHelperProcess& helper,
                                        std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    while (auto message = reader_.next()) {
      if (message->word == msg::kAvailable) return Answer::available;
      if (message->word == msg::kUnavailable) return Answer::unavailable;
      if (message->word == msg::kLog) log(message->argument);
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return Answer::none;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    if (helper.read_some(reader_, left) == TrayHelperProcess::Read::ended) return Answer::ended;
  }
}

void TrayIcon::attach(TrayHelperProcess* helper) {
  std::lock_guard<std::mutex> guard(lock_);
  helper_ = helper;
  shown_ = false;
}

bool TrayIcon::wait_stop(std::chrono::milliseconds pause) {
  std::unique_lock<std::mutex> guard(lock_);
  return changed_.wait_for(guard, pause, [this] { return stop_requested_; });
}

void TrayIcon::finished() {
  std::lock_guard<std::mutex> guard(lock_);
  finished_ = true;
  changed_.notify_all();
}

void TrayIcon::watch(std::unique_ptr<TrayHelperProcess> helper) {
  name_this_thread("TrayIconThread");
  bool ever_shown = false;
  bool restarted = false;
  // From a loss until an icon is shown again: one "lost" line, however many helpers fail.
  bool lost = false;
  for (;;) {
    attach(helper.get());
    const Outcome outcome = serve(*helper, restarted);
    attach(nullptr);
    bool stopping = false;
    {
      std::lock_guard<std::mutex> guard(lock_);
      stopping = stop_requested_;
    }
    // After a stop the helper has one grace in all, counted from when serve() saw the stop:
    // a helper that ignores it must not hold the agent's end twice as long.
    std::chrono::milliseconds grace = kStopGrace;
    if (stopping && stop_deadline_) {
      const auto left = *stop_deadline_ - std::chrono::steady_clock::now();
      grace = std::max(std::chrono::milliseconds(0),
                       std::chrono::ceil<std::chrono::milliseconds>(left));
    }
    helper->finish(grace);
    const bool gave_up = helper->exited_cleanly();
    helper.reset();
    reader_ = TrayMessageReader();
    if (stopping || wait_stop(std::chrono::milliseconds(0))) break;
    std::chrono::milliseconds pause = setup_.display_poll;
    if (outcome == Outcome::ended_shown) {
      ever_shown = true;
      lost = false;
    } else if (!ever_shown && (outcome == Outcome::unavailable || gave_up)) {
      // No tray host, or a helper that gave up by itself, before any icon: as without a tray.
      if (outcome == Outcome::unavailable) log(kNoTray);
      running_.store(false);
      break;
    } else if (restarted) {
      // A helper that came back and failed again: waiting longer keeps a display without a
      // working tray from costing a helper start every few seconds.
      pause = setup_.retry_after_failure;
    }
    if (!lost) log(kLost);
    lost = true;
    helper = relaunch_when_display_answers(pause);
    if (!helper) break;
    restarted = true;
  }
  remove_runtime_dir();
  finished();
}

std::unique_ptr<TrayHelperProcess> TrayIcon::relaunch_when_display_answers(
    std::chrono::milliseconds pause) {
  for (;;) {
    if (wait_stop(pause)) return nullptr;
    pause = setup_.display_poll;
    if (!setup_.display_answers()) continue;
    try {
      return launch();
    } catch (...) {
      pause = setup_.retry_after_failure;
    }
  }
}

TrayIcon::Outcome TrayIcon::serve(TrayHelperProcess& helper, bool restarted) {
  bool shown = false;
  std::optional<std::chrono::steady_clock::time_point>& stop_deadline = stop_deadline_;
  for (;;) {
    while (auto message = reader_.next()) {
      if (message->word == msg::kUnavailable) return Outcome::unavailable;
      handle(*message, shown, restarted);
    }
    if (helper.read_some(reader_, kServeSlice) == TrayHelperProcess::Read::ended) {
      while (auto message = reader_.next()) handle(*message, shown, restarted);
      return shown ? Outcome::ended_shown : Outcome::ended;
    }
    std::lock_guard<std::mutex> guard(lock_);
    if (!stop_requested_) continue;
    const auto now = std::chrono::steady_clock::now();
    if (!stop_deadline) stop_deadline = now + kStopGrace;
    // A helper that ignores the stop (its display hangs) must not hold the agent's end.
    if (now >= *stop_deadline) return shown ? Outcome::ended_shown : Outcome::ended;
  }
}

void TrayIcon::handle(const TrayMessage& message, bool& shown, bool restarted) {
  if (message.word == msg::kLog) {
    log(message.argument);
  } else if (message.word == msg::kShown) {
    shown = true;
    {
      std::lock_guard<std::mutex> guard(lock_);
      shown_ = true;
    }
    if (restarted) log("  ✅ Tray icon restored");
  } else if (message.word == msg::kStatus) {
    try {
      show_status();
    } catch (...) {
      log("  ⚠️ Tray menu action failed: " + error_text(std::current_exception()));
    }
  } else if (message.word == msg::kQuit) {
    quit_app();
  }
}

void TrayIcon::update_status(bool is_clean) {
  std::lock_guard<std::mutex> guard(lock_);
  if (helper_ == nullptr || !shown_) return;
  const int err = helper_->send(encode_tray_message(is_clean ? msg::kClean : msg::kIssues));
  // A helper that just died is noticed by TrayIconThread; only a full socket is worth a line.
  if (err == EAGAIN || err == EWOULDBLOCK) {
    log("  ⚠️ Tray status update failed: the tray helper is not taking updates");
  }
}

void TrayIcon::stop() {
  std::lock_guard<std::mutex> guard(lock_);
  stop_requested_ = true;
  if (helper_ != nullptr) {
    const int err = helper_->send(encode_tray_message(msg::kStop));
    if (err != 0 && err != EPIPE && err != ECONNRESET) {
      log("  ⚠️ Tray stop error: " + std::system_category().message(err));
    }
  }
  running_.store(false);
  changed_.notify_all();
}

bool TrayIcon::join(std::chrono::milliseconds timeout) {
  if (!thread_) return true;
  {
    std::unique_lock<std::mutex> guard(lock_);
    if (!changed_.wait_for(guard, timeout, [this] { return finished_; })) return false;
  }
  thread_->join();
  thread_.reset();
  return true;
}

void TrayIcon::show_status() { log_tray_status(state_); }

void TrayIcon::quit_app() {
  log(TRAY_LOG_QUIT);
  stop();
  // The process ends at once; the helper ends when it sees the agent's end of the socket close.
  remove_runtime_dir();
  exit_process(0);
}

}  // namespace vantorix
