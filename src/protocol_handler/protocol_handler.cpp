#include "protocol_handler/protocol_handler.h"

#include <array>
#include <string_view>
#include <utility>

#include "platforms/exe_override.h"
#include "platforms/platform_backend.h"

namespace vantorix::protocol_handler {
namespace {

// Display name of the platform -> the identifier shown in the registration info.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> PLATFORM_IDS{{
    {"Windows", "win32"},
    {"macOS", "darwin"},
    {"Linux", "linux"},
}};

std::string platform_id() {
  const std::string name = get_platform_name();
  for (const auto& [display, id] : PLATFORM_IDS) {
    if (name == display) return std::string(id);
  }
  return "linux";
}

}  // namespace

std::string get_exe_path() { return get_platform().get_exe_path(); }

bool register_protocol(const std::string& protocol) {
  return get_platform().register_protocol(protocol);
}

bool unregister_protocol(const std::string& protocol) {
  return get_platform().unregister_protocol(protocol);
}

bool is_protocol_registered(const std::string& protocol) {
  return get_platform().is_protocol_registered(protocol);
}

bool ensure_protocol_registered(const std::string& protocol) {
  return get_platform().ensure_protocol_registered(protocol);
}

Json get_registration_info(const std::string& protocol) {
  Json info = Json::object();
  info["registered"] = is_protocol_registered(protocol);
  info["current_exe"] = get_exe_path();
  info["platform"] = platform_id();
  return info;
}

void set_agent_executable(const std::string& path) { set_agent_executable_override(path); }

}  // namespace vantorix::protocol_handler
