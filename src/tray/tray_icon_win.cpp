#include "tray/tray_icon.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "core/error_text.h"
#include "core/logger.h"
#include "core/process_exit.h"
#include "platforms/windows/wide_text.h"
#include "tray/common/shield_image.h"
#include "tray/notify_icon_win.h"
#include "tray/status_entries.h"

namespace vantorix {
namespace {

using namespace std::chrono_literals;

constexpr const char* kNoTray = "  ⚠️ System tray not available - tray icon disabled";
// The longest start() waits for TrayIconThread to make the icon's window.
constexpr auto kFirstAnswerLimit = 5s;

std::optional<RgbaImage> create_image(const char* color) {
  try {
    return draw_shield(color);
  } catch (...) {
    log("  ⚠️ Tray icon image creation failed: " + error_text(std::current_exception()));
    return std::nullopt;
  }
}

}  // namespace

TrayIcon::TrayIcon(State& state_ref) : state_(state_ref) {}

TrayIcon::~TrayIcon() {
  stop();
  if (thread_ && thread_->joinable()) thread_->join();
}

void TrayIcon::start() {
  if (running_.load()) return;
  // One tray thread per tray: a tray that ran and was stopped stays stopped.
  if (thread_) return;
  try {
    thread_.emplace([this] { run(); });
    Made outcome;
    {
      std::unique_lock<std::mutex> guard(lock_);
      changed_.wait_for(guard, kFirstAnswerLimit, [this] { return made_ != Made::waiting; });
      outcome = made_;
    }
    if (outcome == Made::no || outcome == Made::failed) {
      thread_->join();
      // A thread that failed has said why.
      if (outcome == Made::no) log(kNoTray);
      return;
    }
    running_.store(true);
    if (outcome == Made::yes) {
      log("  ✅ Tray icon thread started (non-daemon)");
    } else {
      log("  ⚠️ Tray did not answer within " +
          std::to_string(std::chrono::seconds(kFirstAnswerLimit).count()) +
          " seconds - going on without it; the icon may still appear");
    }
    announced();
  } catch (...) {
    const std::exception_ptr err = std::current_exception();
    running_.store(false);
    announced();
    log("  ⚠️ Tray start failed: " + error_text(err));
    log("     " + trace_text(err));
  }
}

void TrayIcon::announced() {
  std::lock_guard<std::mutex> guard(lock_);
  announced_ = true;
  changed_.notify_all();
}

void TrayIcon::made(Made outcome) {
  std::lock_guard<std::mutex> guard(lock_);
  made_ = outcome;
  changed_.notify_all();
}

void TrayIcon::finished() {
  std::lock_guard<std::mutex> guard(lock_);
  icon_ = nullptr;
  finished_ = true;
  if (made_ == Made::waiting) made_ = Made::no;
  changed_.notify_all();
}

void TrayIcon::run() {
  std::unique_ptr<NotifyIconWindow> window;
  try {
    const std::optional<RgbaImage> image = create_image("green");
    if (!image) {
      log(TRAY_LOG_NO_IMAGE);
      running_.store(false);
      made(Made::failed);
      finished();
      return;
    }
    try {
      window = std::make_unique<NotifyIconWindow>(TRAY_TITLE, [this](TrayAction a) { act(a); });
    } catch (...) {
      // No window for the icon: this system offers no tray here.
      made(Made::no);
      finished();
      return;
    }
    {
      std::unique_lock<std::mutex> guard(lock_);
      made_ = Made::yes;
      changed_.notify_all();
      // start() logs that the tray runs before this thread's own lines.
      changed_.wait(guard, [this] { return announced_ || stop_requested_; });
    }
    log(TRAY_LOG_CREATING);
    bool show;
    {
      std::lock_guard<std::mutex> guard(lock_);
      // A stop that came first: the icon is never shown.
      if (!stop_requested_) icon_ = window.get();
      show = icon_ != nullptr;
    }
    if (show) {
      log(TRAY_LOG_LOOP_STARTING);
      window->run(true);  // green until the first scan says otherwise
      {
        std::lock_guard<std::mutex> guard(lock_);
        icon_ = nullptr;
      }
      log(TRAY_LOG_LOOP_ENDED);
    }
  } catch (...) {
    const std::exception_ptr err = std::current_exception();
    {
      std::lock_guard<std::mutex> guard(lock_);
      icon_ = nullptr;
    }
    log("  ❌ Tray icon crashed: " + error_text(err));
    log("     " + trace_text(err));
    running_.store(false);
  }
  window.reset();
  finished();
}

void TrayIcon::act(TrayAction action) {
  if (action == TrayAction::show_status) show_status();
  if (action == TrayAction::quit) quit_app();
}

void TrayIcon::update_status(bool is_clean) {
  std::lock_guard<std::mutex> guard(lock_);
  if (icon_ == nullptr) return;
  if (!icon_->post_verdict(is_clean)) {
    log("  ⚠️ Tray status update failed: " + win32_error_text(::GetLastError()));
  }
}

void TrayIcon::stop() {
  std::lock_guard<std::mutex> guard(lock_);
  stop_requested_ = true;
  if (icon_ != nullptr) {
    if (icon_->on_own_thread()) {
      icon_->stop_here();
    } else if (!icon_->post_stop()) {
      log("  ⚠️ Tray stop error: " + win32_error_text(::GetLastError()));
    }
  }
  running_.store(false);
  changed_.notify_all();
}

bool TrayIcon::join(std::chrono::milliseconds timeout) {
  if (!thread_ || !thread_->joinable()) return true;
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
  // On TrayIconThread: the icon leaves the notification area before the process ends.
  stop();
  exit_process(0);
}

}  // namespace vantorix
