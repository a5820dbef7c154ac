// Built when the desktop components are left out: there is never a tray to update.
#include "tray/tray_status.h"

namespace vantorix {
void update_tray_status(bool) {}
}  // namespace vantorix
