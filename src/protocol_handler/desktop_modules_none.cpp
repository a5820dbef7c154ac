// Built without the tray: start-up treats the facade and the tray as one unit, so the agent
// leaves both out and says so. The registration tool still uses the facade.
#include "protocol_handler/protocol_handler.h"

namespace vantorix::protocol_handler {

bool available() { return false; }
std::string unavailable_reason() {
  return "tray and protocol handler were left out of this build (VANTORIX_WITH_DESKTOP=OFF)";
}

}  // namespace vantorix::protocol_handler
