#include "tray/display_probe.h"

namespace vantorix {

bool tray_display_answers() { return true; }

}  // namespace vantorix
