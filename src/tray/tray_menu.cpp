// The tray's menu and its two actions, run on TrayIconThread.
#include <QAction>
#include <QMenu>
#include <QObject>
#include <QString>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "core/error_text.h"
#include "core/logger.h"
#include "core/process_exit.h"
#include "tray/tray_icon.h"

namespace vantorix {
namespace {

// Qt's loop must never see an exception from a menu action.
template <typename Action>
void guarded(Action&& action) {
  try {
    action();
  } catch (...) {
    log("  ⚠️ Tray menu action failed: " + error_text(std::current_exception()));
  }
}

}  // namespace

QMenu* TrayIcon::_menu() {
  try {
    auto menu = std::make_unique<QMenu>();
    // Fixed text: it names the release this tray ships with.
    QAction* title = menu->addAction(QString::fromUtf8("Vantorix Agent v2.1"));
    title->setEnabled(false);
    menu->addSeparator();
    QAction* status = menu->addAction(QString::fromUtf8("📊 Status"));
    QObject::connect(status, &QAction::triggered, menu.get(),
                     [this] { guarded([this] { show_status(); }); });
    menu->addSeparator();
    QAction* quit = menu->addAction(QString::fromUtf8("❌ Quit"));
    QObject::connect(quit, &QAction::triggered, menu.get(), [this] { quit_app(); });
    return menu.release();
  } catch (...) {
    log("  ⚠️ Tray menu creation failed: " + error_text(std::current_exception()));
    return nullptr;
  }
}

void TrayIcon::show_status() {
  const StateSnapshot snap = state_.snapshot();
  log(std::string("\n📊 Status: ") + (snap.exam_active ? "Active" : "Idle"));
  log("   Screenshots: " + std::to_string(snap.screenshot_count));
  log("   Violations: " + std::to_string(snap.violations.size()));
}

void TrayIcon::quit_app() {
  log("  🔴 Quit requested from tray");
  stop();
  // The process ends at once, before the tray thread could tidy up after its loop.
  if (runtime_dir_) {
    std::error_code ec;
    std::filesystem::remove_all(*runtime_dir_, ec);
  }
  exit_process(0);
}

}  // namespace vantorix
