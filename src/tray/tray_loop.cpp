// TrayIconThread: owns QApplication, the icon and its loop.
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QString>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/error_text.h"
#include "core/logger.h"
#include "tray/tray_icon.h"
#include "tray/tray_image.h"
#include "tray/tray_startup.h"

namespace vantorix {
namespace {

// Clears the shared icon pointer before the icon itself is destroyed, on every way out.
class IconSlotGuard {
 public:
  explicit IconSlotGuard(std::function<void()> clear) : clear_(std::move(clear)) {}
  ~IconSlotGuard() { clear_(); }
  IconSlotGuard(const IconSlotGuard&) = delete;
  IconSlotGuard& operator=(const IconSlotGuard&) = delete;

 private:
  std::function<void()> clear_;
};

}  // namespace

void TrayIcon::thread_main(const std::shared_ptr<Startup>& startup,
                           std::optional<std::filesystem::path> runtime_dir) {
  {
    // X11 when the probe found a display; should it vanish meanwhile, Qt falls back to a
    // platform without a tray instead of aborting the process.
    std::string name = "vantorix";
    std::string platform_flag = "-platform";
    std::string platforms = "xcb;offscreen";
    std::vector<char*> argv{name.data(), platform_flag.data(), platforms.data(), nullptr};
    int argc = 3;  // QApplication keeps a reference: it must outlive the application
    std::unique_ptr<QApplication> app;
    bool available = false;
    try {
      app = std::make_unique<QApplication>(argc, argv.data());
      QApplication::setApplicationName(QString::fromUtf8("vantorix"));  // the icon's identifier
      // Closing the menu must not end the loop: only stop() does.
      QApplication::setQuitOnLastWindowClosed(false);
      available = QSystemTrayIcon::isSystemTrayAvailable();
    } catch (...) {
      available = false;
    }
    startup->report(available);
    if (available && startup->wait_go()) _run();
  }
  if (runtime_dir) {
    std::error_code ec;
    std::filesystem::remove_all(*runtime_dir, ec);
  }
  startup->finish();
}

bool TrayIcon::store_icon(QSystemTrayIcon* icon) {
  std::lock_guard<std::mutex> guard(lock_);
  if (stop_requested_) return false;
  icon_ = icon;
  return true;
}

void TrayIcon::clear_icon() {
  std::lock_guard<std::mutex> guard(lock_);
  icon_ = nullptr;
}

void TrayIcon::_run() {
  try {
    QImage image = create_image("green");
    if (image.isNull()) {
      log("  ⚠️ Could not create tray icon image - tray disabled");
      running_.store(false);
      return;
    }
    log("  🔧 Creating tray icon...");
    std::unique_ptr<QMenu> menu(_menu());
    auto icon = std::make_unique<QSystemTrayIcon>(QIcon(QPixmap::fromImage(image)));
    icon->setToolTip(QString::fromUtf8("Vantorix Agent"));
    if (menu) icon->setContextMenu(menu.get());
    IconSlotGuard slot([this] { clear_icon(); });
    if (!store_icon(icon.get())) {
      // stop() came first: showing the icon now would run a loop nobody ends.
      running_.store(false);
      return;
    }
    log("  🔧 Starting tray icon event loop...");
    icon->show();
    QApplication::exec();
    running_.store(false);
    log("  ℹ️ Tray icon event loop ended");
  } catch (...) {
    const std::exception_ptr err = std::current_exception();
    log("  ❌ Tray icon crashed: " + error_text(err));
    log("     " + trace_text(err));
    running_.store(false);
  }
}

}  // namespace vantorix
