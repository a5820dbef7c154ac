// vantorix-tray: the agent's tray icon in a process of its own. The toolkit ends the process it
// lives in when its display goes away; here that ends only this helper, and the agent, which
// watches it over the socket on descriptor 3, starts a new one when a display answers again.
// Started by the agent only: run by hand it says so and exits with status 2.
#include <signal.h>
#include <sys/socket.h>

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSocketNotifier>
#include <QString>
#include <QSystemTrayIcon>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/error_text.h"
#include "core/logger.h"
#include "tray/common/tray_menu_items.h"
#include "tray/helper/agent_end.h"
#include "tray/helper/agent_link.h"
#include "tray/helper/tray_image.h"
#include "tray/helper/tray_menu.h"
#include "tray/tray_channel.h"

namespace vantorix {
namespace {

namespace msg = tray_message;

QString qt_text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void show_verdict(QSystemTrayIcon& icon, bool is_clean) {
  try {
    QImage image = create_image(is_clean ? "green" : "red");
    if (image.isNull()) {
      log("  ⚠️ Tray status update failed: the image could not be drawn");
      return;
    }
    icon.setIcon(QIcon(QPixmap::fromImage(image)));
    icon.setToolTip(qt_text(tray_title_for(is_clean)));
  } catch (...) {
    log("  ⚠️ Tray status update failed: " + error_text(std::current_exception()));
  }
}

// The icon's loop: verdicts and the stop come from the agent; the loop also ends when the agent
// has gone (its end of the socket closed). Returns the helper's exit status.
int run_icon() {
  try {
    QImage image = create_image("green");
    if (image.isNull()) {
      log(TRAY_LOG_NO_IMAGE);
      return 0;
    }
    log(TRAY_LOG_CREATING);
    std::unique_ptr<QSystemTrayIcon> icon;
    std::unique_ptr<QMenu> menu(build_tray_menu([] { send_to_agent(msg::kStatus); },
                                                [&icon] {
                                                  // The agent logs the request and ends; this
                                                  // helper then sees the socket close.
                                                  if (icon) icon->hide();
                                                  send_to_agent(msg::kQuit);
                                                }));
    icon = std::make_unique<QSystemTrayIcon>(QIcon(QPixmap::fromImage(image)));
    icon->setToolTip(qt_text(TRAY_TITLE));
    if (menu) icon->setContextMenu(menu.get());

    bool agent_gone = false;
    TrayMessageReader reader;
    QSocketNotifier notifier(kAgentFd, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
      char buf[4096];
      const ssize_t got = ::recv(kAgentFd, buf, sizeof buf, MSG_DONTWAIT);
      if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
        agent_gone = true;
        notifier.setEnabled(false);
        QApplication::exit(0);
        return;
      }
      if (got < 0) return;
      reader.feed(std::string_view(buf, static_cast<std::size_t>(got)));
      while (auto message = reader.next()) {
        if (message->word == msg::kClean || message->word == msg::kIssues) {
          show_verdict(*icon, message->word == msg::kClean);
        } else if (message->word == msg::kStop) {
          icon->hide();
          QApplication::exit(0);
        }
      }
    });

    send_to_agent(msg::kShown);
    log(TRAY_LOG_LOOP_STARTING);
    icon->show();
    QApplication::exec();
    icon->hide();
    if (!agent_gone) log(TRAY_LOG_LOOP_ENDED);
    return 0;
  } catch (...) {
    const std::exception_ptr err = std::current_exception();
    log("  ❌ Tray icon crashed: " + error_text(err));
    log("     " + trace_text(err));
    return 0;
  }
}

}  // namespace
}  // namespace vantorix

int main() {
  using namespace vantorix;
  if (!agent_link_present()) {
    std::fputs("vantorix-tray: the tray helper of vantorix-agent; the agent starts it\n", stderr);
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  end_with_agent();

  // X11 when the agent's probe found a display; should it vanish meanwhile, Qt falls back to a
  // platform without a tray and the helper reports no tray.
  std::string name = "vantorix";
#ifdef __APPLE__
  // Qt's own platform there is the system's window server, which every logged-in user has.
  std::vector<char*> argv{name.data(), nullptr};
#else
  std::string platform_flag = "-platform";
  std::string platforms = "xcb;offscreen";
  std::vector<char*> argv{name.data(), platform_flag.data(), platforms.data(), nullptr};
#endif
  int argc = static_cast<int>(argv.size()) - 1;  // QApplication keeps a reference to it
  std::unique_ptr<QApplication> app;
  bool available = false;
  try {
    app = std::make_unique<QApplication>(argc, argv.data());
    QApplication::setApplicationName(qt_text(TRAY_ICON_ID));  // the icon's identifier
    // Closing the menu must not end the loop: only the agent's stop does.
    QApplication::setQuitOnLastWindowClosed(false);
    available = QSystemTrayIcon::isSystemTrayAvailable();
  } catch (...) {
    available = false;
  }
  if (!send_to_agent(available ? msg::kAvailable : msg::kUnavailable)) return 0;
  if (!available) return 0;
  return run_icon();
}
