// The agent's Windows tray on its own, for the tray tests under wine that must not take the
// agent's port: it shows the icon as the agent does and reads verdicts from standard input, one
// per line ("clean", "issues"); "stop" ends the tray in order. The menu's Quit ends it with
// status 0, as it ends the agent.
#include <iostream>
#include <string>

#include "core/state.h"
#include "tray/tray_icon_win.h"

int main() {
  using namespace vantorix;
  TrayIcon tray(state());
  tray.start();
  if (!tray.running()) return 3;
  for (std::string line; std::getline(std::cin, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "clean" || line == "issues") tray.update_status(line == "clean");
    if (line == "stop") break;
  }
  tray.stop();
  return tray.join(std::chrono::seconds(5)) ? 0 : 4;
}
