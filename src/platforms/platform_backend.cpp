#include "platforms/platform_backend.h"

#include <atomic>

#include "core/logger.h"
#include "core/target_system.h"
#include "core/utf8.h"

namespace vantorix {

PlatformBackend* make_platform_backend();  // defined by this build's back-end

namespace {
std::atomic<PlatformBackend*> g_override{nullptr};
}

bool PlatformBackend::ensure_protocol_registered(const std::string& protocol) {
  if (is_protocol_registered(protocol)) return true;
  log("  Registering " + protocol + ":// protocol handler...");
  return register_protocol(protocol);
}

// Windows and macOS: one desktop whose window and clipboard calls see everything.
DesktopCoverage PlatformBackend::desktop_coverage() {
  std::string system = to_lower(get_platform_name());
  return DesktopCoverage{system, std::nullopt, "all", system, "all"};
}

PlatformBackend& get_platform() {
  if (PlatformBackend* p = g_override.load()) return *p;
  static PlatformBackend* instance = make_platform_backend();
  return *instance;
}

std::string get_platform_name() { return std::string(kSystemDisplayName); }

void set_platform_for_testing(PlatformBackend* backend) { g_override.store(backend); }

}  // namespace vantorix
