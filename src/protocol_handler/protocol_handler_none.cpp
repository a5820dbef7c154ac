// Built when the desktop components are left out: the facade exists but is never available.
#include <stdexcept>

#include "protocol_handler/protocol_handler.h"

namespace vantorix::protocol_handler {
namespace {
[[noreturn]] void unavailable() { throw std::runtime_error(unavailable_reason()); }
}  // namespace

bool available() { return false; }
std::string unavailable_reason() {
  return "tray and protocol handler were left out of this build (VANTORIX_WITH_DESKTOP=OFF)";
}
std::string get_exe_path() { unavailable(); }
bool register_protocol(const std::string&) { unavailable(); }
bool unregister_protocol(const std::string&) { unavailable(); }
bool is_protocol_registered(const std::string&) { unavailable(); }
bool ensure_protocol_registered(const std::string&) { unavailable(); }
Json get_registration_info(const std::string&) { unavailable(); }

}  // namespace vantorix::protocol_handler
