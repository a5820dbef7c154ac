#include "platforms/windows/integrity_probe.h"

namespace vantorix {
namespace {

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

IntegrityFindings windows_integrity(Win32Api& api) {
  IntegrityFindings found;
  // Each look stands alone: one that fails leaves the others' answers.
  bool traced = api.debugger_present();
  if (traced) found.evidence.push_back("IsDebuggerPresent: true");
  try {
    if (api.remote_debugger_present()) {
      traced = true;
      found.evidence.push_back("CheckRemoteDebuggerPresent: true");
    }
    found.traced = traced;
  } catch (const Win32Error& e) {
    if (traced) found.traced = true;
    found.evidence.push_back(std::string("CheckRemoteDebuggerPresent failed: ") + e.what());
  }
  try {
    std::vector<std::string> trusted = {api.windows_folder(), folder_of(api.module_file_name())};
    found.injected = foreign_module_names(api.loaded_module_paths(), trusted);
    for (const std::string& name : found.injected) {
      found.evidence.push_back("module from outside the system and agent folders: " + name);
    }
  } catch (const Win32Error& e) {
    found.evidence.push_back(std::string("loaded modules unreadable: ") + e.what());
  }
  return found;
}

SignatureState windows_signature(Win32Api& api) {
  try {
    const std::uint32_t result = api.verify_own_signature();
    if (result == 0) return true;
    if (result == Win32Api::kTrustNoSignature) return "unsigned build";
    return false;
  } catch (const Win32Error&) {
    return nullptr;
  }
}

}  // namespace vantorix
