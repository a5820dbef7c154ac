#include "tray/display_probe.h"

namespace vantorix {

bool tray_display_answers() { return x_display_reachable(); }

}  // namespace vantorix
