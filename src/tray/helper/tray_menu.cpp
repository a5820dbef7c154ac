#include "tray/helper/tray_menu.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QString>
#include <memory>

#include "core/error_text.h"
#include "core/logger.h"
#include "tray/common/tray_menu_items.h"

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
    for (const TrayMenuItem& item : TRAY_MENU) {
      if (item.separator) {
        menu->addSeparator();
        continue;
      }
      QAction* action = menu->addAction(
          QString::fromUtf8(item.text.data(), static_cast<qsizetype>(item.text.size())));
      action->setEnabled(item.enabled);
      const std::function<void()>* run = item.action == TrayAction::show_status ? &on_status
                                         : item.action == TrayAction::quit      ? &on_quit
                                                                                : nullptr;
      if (run == nullptr) continue;
      QObject::connect(action, &QAction::triggered, menu.get(), [run = *run] { guarded(run); });
    }
    return menu.release();
  } catch (...) {
    log("  ⚠️ Tray menu creation failed: " + error_text(std::current_exception()));
    return nullptr;
  }
}

}  // namespace vantorix
