#pragma once
#include <functional>
#include <memory>
#include <string_view>

#include "tray/common/shield_image.h"
#include "tray/common/tray_menu_items.h"

namespace vantorix {

// The agent's icon in the Windows notification area: a hidden window of its own, its message
// loop, the icon (Shell_NotifyIconW) and the right-click menu. Made on TrayIconThread, which
// then runs the loop; only post_verdict and post_stop may be called from other threads.
// The side in pixels of the icons the notification area shows at `dpi` (the small-icon size
// Windows gives for that scale), and the shield drawn for it. The agent is per-monitor DPI
// aware, so nothing scales the picture for it: it must be drawn at the monitor's size.
int notify_icon_size(unsigned dpi);
RgbaImage notify_icon_image(bool is_clean, unsigned dpi);

class NotifyIconWindow {
 public:
  using ActionHandler = std::function<void(TrayAction)>;

  // Makes the hidden window and the menu; the icon appears when run() starts. Throws
  // std::runtime_error with the system's message when the window cannot be made (no desktop).
  NotifyIconWindow(std::string_view title, ActionHandler on_action);
  // Removes the icon and frees the window, the menu and the image.
  ~NotifyIconWindow();
  NotifyIconWindow(const NotifyIconWindow&) = delete;
  NotifyIconWindow& operator=(const NotifyIconWindow&) = delete;

  // Shows the icon with the shield for `is_clean`, drawn for the scale of the window's monitor,
  // and runs the loop until a stop; menu choices reach on_action on this thread. An icon the
  // notification area does not take yet is added again when the taskbar comes (back).
  void run(bool is_clean);

  // From any thread, never waiting for the loop: asks it to show the verdict. False when the
  // request could not be posted.
  bool post_verdict(bool is_clean);
  // From any thread, never waiting for the loop: asks it to remove the icon and end.
  bool post_stop();
  // On the loop's own thread: removes the icon now and ends the loop.
  void stop_here();
  bool on_own_thread() const;

  struct Native;

 private:
  std::unique_ptr<Native> native_;
};

}  // namespace vantorix
