#include "platforms/linux/protocol_registration.h"

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "core/logger.h"
#include "platforms/linux/desktop_entry.h"
#include "platforms/process_runner.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds kToolTimeout{10};

fs::path applications_dir(const fs::path& home) {
  return home / ".local" / "share" / "applications";
}

// Runs a registration tool; its output and exit status do not matter, but it has to run.
void run_tool(const std::vector<std::string>& argv) {
  RunResult r = run_program(argv, kToolTimeout);
  if (r.status != RunResult::Status::exited) throw std::runtime_error(r.error);
}

void update_database(const fs::path& home) {
  run_tool({"update-desktop-database", applications_dir(home).string() + "/"});
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    throw std::system_error(errno, std::generic_category(), "cannot write " + path.string());
  }
  out << text;
  out.close();
  if (!out) {
    throw std::system_error(errno, std::generic_category(), "cannot write " + path.string());
  }
}

}  // namespace

fs::path desktop_entry_path(const fs::path& home) {
  return applications_dir(home) / std::string(kDesktopEntryName);
}

bool register_url_scheme(const fs::path& home, const std::string& exe_path,
                         const std::string& protocol) {
  try {
    // Both texts go into the entry; neither may add or break lines there.
    if (auto why = unsafe_entry_text(protocol, "protocol name")) throw std::runtime_error(*why);
    if (auto why = unsafe_entry_text(exe_path, "executable path")) throw std::runtime_error(*why);
    const std::string text = desktop_entry_text(exe_path, protocol);
    fs::create_directories(applications_dir(home));
    write_file(desktop_entry_path(home), text);
    run_tool(
        {"xdg-mime", "default", std::string(kDesktopEntryName), "x-scheme-handler/" + protocol});
    update_database(home);
  } catch (const std::exception& e) {
    log(std::string("  Warning: Protocol registration failed: ") + e.what());
    return false;
  }
  log("  Protocol '" + protocol + "://' registered");
  return true;
}

bool unregister_url_scheme(const fs::path& home) {
  try {
    const fs::path entry = desktop_entry_path(home);
    if (fs::exists(entry)) fs::remove(entry);
    update_database(home);
  } catch (const std::exception& e) {
    log(std::string("  Warning: Protocol unregistration failed: ") + e.what());
    return false;
  }
  return true;
}

bool url_scheme_entry_exists(const fs::path& home) {
  std::error_code ec;
  return fs::exists(desktop_entry_path(home), ec);
}

}  // namespace vantorix
