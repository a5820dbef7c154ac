#include "tray/helper/tray_menu.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QString>
#include <memory>

#include "core/error_text.h"
#include "core/logger.h"

namespace vantorix {
namespace {

// Qt's loop must never see an exception from a menu action.
void guarded(const std::function<void()>& action) {
  try {
    action();
  } catch (...) {
    log("  ⚠️ Tray menu action failed: " + error_text(std::current_exception()));
  }
}

}  // namespace

QMenu* build_tray_menu(std::function<void()> on_status, std::function<void()> on_quit) {
  try {
    auto menu = std::make_unique<QMenu>();
    // Fixed text: it names the release this tray ships with.
    QAction* title = menu->addAction(QString::fromUtf8("Vantorix Agent v2.1"));
    title->setEnabled(false);
    menu->addSeparator();
    QAction* status = menu->addAction(QString::fromUtf8("📊 Status"));
    QObject::connect(status, &QAction::triggered, menu.get(),
                     [on_status = std::move(on_status)] { guarded(on_status); });
    menu->addSeparator();
    QAction* quit = menu->addAction(QString::fromUtf8("❌ Quit"));
    QObject::connect(quit, &QAction::triggered, menu.get(),
                     [on_quit = std::move(on_quit)] { guarded(on_quit); });
    return menu.release();
  } catch (...) {
    log("  ⚠️ Tray menu creation failed: " + error_text(std::current_exception()));
    return nullptr;
  }
}

}  // namespace vantorix
