#include "tray/tray_icon.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMetaObject>
#include <QPixmap>
#include <QString>
#include <QSystemTrayIcon>
#include <string>

#include "core/error_text.h"
#include "core/logger.h"
#include "tray/display_probe.h"
#include "tray/tray_image.h"
#include "tray/tray_startup.h"

namespace vantorix {
namespace {

constexpr const char* kNoTray = "  ⚠️ System tray not available - tray icon disabled";

// Runs on TrayIconThread.
void show_verdict(QSystemTrayIcon& icon, bool is_clean) {
  try {
    QImage image = create_image(is_clean ? "green" : "red");
    if (image.isNull()) {
      log("  ⚠️ Tray status update failed: the image could not be drawn");
      return;
    }
    icon.setIcon(QIcon(QPixmap::fromImage(image)));
    icon.setToolTip(
        QString::fromUtf8(is_clean ? "Vantorix Agent - Clean" : "Vantorix Agent - Issues!"));
  } catch (...) {
    log("  ⚠️ Tray status update failed: " + error_text(std::current_exception()));
  }
}

}  // namespace

TrayIcon::TrayIcon(State& state_ref) : state_(state_ref) {}

TrayIcon::~TrayIcon() {
  stop();
  if (thread_) thread_->join();
}

void TrayIcon::start() {
  if (running_.load()) return;
  // One tray thread per tray: a tray that ran and was stopped stays stopped.
  if (thread_) return;
  try {
    if (!x_display_reachable()) {
      log(kNoTray);
      return;
    }
    auto startup = std::make_shared<Startup>();
    startup_ = startup;
    runtime_dir_ = provide_runtime_dir();
    thread_.emplace(
        [this, startup, dir = runtime_dir_]() mutable { thread_main(startup, std::move(dir)); });
    // Waits only for QApplication to come up; the loop itself never holds this thread.
    if (!startup->wait_facility()) {
      thread_->join();
      thread_.reset();
      startup_.reset();
      log(kNoTray);
      return;
    }
    running_.store(true);
    log("  ✅ Tray icon thread started (non-daemon)");
    startup->decide(Startup::Go::run);
  } catch (...) {
    const std::exception_ptr err = std::current_exception();
    // A thread that was made must not wait for a go that never comes.
    if (startup_) startup_->decide(Startup::Go::abandon);
    running_.store(false);
    log("  ⚠️ Tray start failed: " + error_text(err));
    log("     " + trace_text(err));
  }
}

void TrayIcon::update_status(bool is_clean) {
  std::lock_guard<std::mutex> guard(lock_);
  if (icon_ == nullptr) return;
  try {
    QSystemTrayIcon* icon = icon_;
    const bool posted = QMetaObject::invokeMethod(
        icon, [icon, is_clean] { show_verdict(*icon, is_clean); }, Qt::QueuedConnection);
    if (!posted) log("  ⚠️ Tray status update failed: the tray loop refused the update");
  } catch (...) {
    log("  ⚠️ Tray status update failed: " + error_text(std::current_exception()));
  }
}

void TrayIcon::stop() {
  std::lock_guard<std::mutex> guard(lock_);
  // Also covers a stop that comes before _run has shown the icon: _run then never loops.
  stop_requested_ = true;
  if (icon_ != nullptr) {
    try {
      QSystemTrayIcon* icon = icon_;
      const bool posted = QMetaObject::invokeMethod(
          icon,
          [icon] {
            icon->hide();
            QCoreApplication::exit(0);
          },
          Qt::QueuedConnection);
      if (!posted) log("  ⚠️ Tray stop error: the tray loop refused the request");
    } catch (...) {
      log("  ⚠️ Tray stop error: " + error_text(std::current_exception()));
    }
  }
  running_.store(false);
}

bool TrayIcon::join(std::chrono::milliseconds timeout) {
  if (!thread_) return true;
  if (!startup_->wait_finished(timeout)) return false;
  thread_->join();
  thread_.reset();
  return true;
}

}  // namespace vantorix
