#include "platforms/macos/url_handler.h"

#include <cerrno>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "core/logger.h"
#include "platforms/macos/macos_paths.h"
#include "platforms/process_runner.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds kDefaultsTimeout{5};

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out << text;
  if (out) out.close();
  if (!out) {
    throw std::system_error(errno, std::generic_category(), "cannot write " + path.string());
  }
}

}  // namespace

const std::string_view kMacosBundleIdentifier = VANTORIX_BUNDLE_IDENTIFIER;

std::string shell_quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

std::string wrapper_script_text(std::string_view exe_path) {
  return "#!/bin/bash\n# Vantorix Agent URL handler\nexec " + shell_quoted(exe_path) + " \"$@\"\n";
}

bool register_macos_url_scheme(const fs::path& home, const std::string& exe_path,
                               const std::string& protocol) {
  fs::create_directories(macos_agent_folder(home));  // its failure is the caller's
  try {
    const fs::path wrapper = macos_wrapper_path(home);
    write_file(wrapper, wrapper_script_text(exe_path));
    fs::permissions(wrapper, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    RunResult r = run_program({"defaults", "write", std::string(kMacosBundleIdentifier),
                               "CFBundleURLSchemes", "-array", protocol},
                              kDefaultsTimeout);
    if (r.status != RunResult::Status::exited) throw std::runtime_error(r.error);
  } catch (const std::exception& e) {
    log(std::string("  Warning: Protocol registration failed: ") + e.what());
    return false;
  }
  log("  Protocol '" + protocol + "://' registered");
  log("  Note: macOS may require building a proper .app bundle for full URL scheme support");
  return true;
}

bool unregister_macos_url_scheme(const fs::path& home) {
  try {
    const fs::path wrapper = macos_wrapper_path(home);
    if (fs::exists(wrapper)) fs::remove(wrapper);
  } catch (const std::exception& e) {
    log(std::string("  Warning: Protocol unregistration failed: ") + e.what());
    return false;
  }
  return true;
}

bool macos_wrapper_exists(const fs::path& home) {
  std::error_code ec;
  return fs::exists(macos_wrapper_path(home), ec);
}

}  // namespace vantorix
