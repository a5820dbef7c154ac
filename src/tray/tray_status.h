#pragma once

namespace vantorix {

// Shows the latest scan's verdict in the tray; does nothing when there is no tray.
void update_tray_status(bool is_clean);

}  // namespace vantorix
