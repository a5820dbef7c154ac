#include <exception>

#include "core/error_text.h"
#include "core/logger.h"
#include "core/utf8.h"
#include "platforms/windows/url_scheme_registry.h"

namespace vantorix {
namespace {

// Closes the key on every path out, errors ignored.
class OpenKey {
 public:
  OpenKey(Win32Api& api, Win32Api::Handle key) : api_(api), key_(key) {}
  ~OpenKey() {
    try {
      api_.close_key(key_);
    } catch (...) {
    }
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  Win32Api::Handle get() const { return key_; }

 private:
  Win32Api& api_;
  Win32Api::Handle key_;
};

std::string scheme_key(const std::string& protocol) { return "Software\\Classes\\" + protocol; }

}  // namespace

bool write_scheme_registration(Win32Api& api, const std::string& protocol,
                               const std::string& exe_path) {
  const std::string base = scheme_key(protocol);
  try {
    {
      OpenKey key(api, api.create_key(base));
      api.set_string_value(key.get(), "", "URL:" + protocol + " Protocol");
      api.set_string_value(key.get(), "URL Protocol", "");
    }
    {
      OpenKey icon(api, api.create_key(base + "\\DefaultIcon"));
      api.set_string_value(icon.get(), "", "\"" + exe_path + "\",0");
    }
    OpenKey shell(api, api.create_key(base + "\\shell"));
    OpenKey open(api, api.create_key(base + "\\shell\\open"));
    OpenKey command(api, api.create_key(base + "\\shell\\open\\command"));
    api.set_string_value(command.get(), "", "\"" + exe_path + "\" \"%1\"");
  } catch (...) {
    log("  Warning: Protocol registration failed: " + error_text(std::current_exception()));
    return false;
  }
  log("  Protocol '" + protocol + "://' registered");
  return true;
}

bool delete_scheme_registration(Win32Api& api, const std::string& protocol) {
  const std::string base = scheme_key(protocol);
  try {
    for (const char* sub :
         {"\\shell\\open\\command", "\\shell\\open", "\\shell", "\\DefaultIcon", ""}) {
      try {
        api.delete_key(base + sub);
      } catch (const Win32Error&) {
        // Missing, or still holding another program's subkeys: left as it is.
      }
    }
  } catch (...) {
    log("  Warning: Protocol unregistration failed: " + error_text(std::current_exception()));
    return false;
  }
  return true;
}

bool scheme_registration_names(Win32Api& api, const std::string& protocol,
                               const std::string& exe_path) {
  try {
    std::string command;
    {
      OpenKey key(api, api.open_key_for_reading(scheme_key(protocol) + "\\shell\\open\\command"));
      command = api.query_string_value(key.get(), "");
    }
    return to_lower(command).find(to_lower(exe_path)) != std::string::npos;
  } catch (...) {
    return false;
  }
}

}  // namespace vantorix
