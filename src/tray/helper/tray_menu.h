#pragma once
#include <functional>

class QMenu;

namespace vantorix {

// The tray's menu: the greyed title, "📊 Status" and "❌ Quit", with separators. The actions run
// `on_status` and `on_quit`; an action that throws is logged, never passed to Qt's loop. Owned
// by the caller; null after logging when it cannot be built.
QMenu* build_tray_menu(std::function<void()> on_status, std::function<void()> on_quit);

}  // namespace vantorix
