// Built with the desktop components: the facade and the tray are both there.
#include "protocol_handler/protocol_handler.h"

namespace vantorix::protocol_handler {

bool available() { return true; }
std::string unavailable_reason() { return {}; }

}  // namespace vantorix::protocol_handler
