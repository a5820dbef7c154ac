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

  // Shows the icon with `image` and runs the loop until a stop; menu choices reach on_action
  // on this thread. An icon the notification area does not take yet is added again when the
  // taskbar comes (back).
  void run(const RgbaImage& image);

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
