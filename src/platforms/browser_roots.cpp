#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "core/utf8_path.h"
#include "platforms/browser_profiles.h"
#include "platforms/browser_read_support.h"
#include "platforms/extension_paths.h"
#include "platforms/home_dir.h"

namespace vantorix {
namespace fs = std::filesystem;

namespace {

fs::path below(const fs::path& base, std::initializer_list<std::string_view> parts) {
  fs::path p = base;
  for (std::string_view part : parts) p /= utf8_path(part);
  return p;
}

void add(std::vector<BrowserRoot>& roots, std::string_view browser, bool firefox, fs::path dir,
         std::string_view install = "") {
  roots.push_back(BrowserRoot{std::string(browser), firefox, std::move(dir), std::string(install)});
}

std::vector<BrowserRoot> linux_roots(const BrowserHomeDirs& d) {
  const fs::path config = d.config.empty() ? d.home / ".config" : d.config;
  // Folder names below the configuration folder, the same in a Flatpak's own config folder.
  struct Native {
    std::string_view browser;
    std::string_view folder;  // may hold a '/'
    std::string_view flatpak;
  };
  static constexpr Native kChromium[] = {
      {"Chrome", "google-chrome", "com.google.Chrome"},
      {"Chrome", "google-chrome-beta", ""},
      {"Chrome", "google-chrome-unstable", ""},
      {"Chromium", "chromium", "org.chromium.Chromium"},
      {"Brave", "BraveSoftware/Brave-Browser", "com.brave.Browser"},
      {"Edge", "microsoft-edge", "com.microsoft.Edge"},
      {"Edge", "microsoft-edge-beta", ""},
      {"Edge", "microsoft-edge-dev", ""},
      {"Vivaldi", "vivaldi", "com.vivaldi.Vivaldi"},
      {"Opera", "opera", "com.opera.Opera"},
  };
  std::vector<BrowserRoot> roots;
  for (const Native& n : kChromium) add(roots, n.browser, false, config / utf8_path(n.folder));
  add(roots, "Chromium", false, below(d.home, {"snap", "chromium", "common", "chromium"}), "snap");
  for (const Native& n : kChromium) {
    if (n.flatpak.empty()) continue;
    add(roots, n.browser, false,
        below(d.home, {".var", "app", n.flatpak, "config"}) / utf8_path(n.folder), "flatpak");
  }
  add(roots, "Chromium", false,
      below(d.home, {".var", "app", "io.github.ungoogled_software.ungoogled_chromium", "config",
                     "chromium"}),
      "flatpak");
  add(roots, "Firefox", true, below(d.home, {".mozilla", "firefox"}));
  add(roots, "Firefox", true, below(d.home, {"snap", "firefox", "common", ".mozilla", "firefox"}),
      "snap");
  add(roots, "Firefox", true,
      below(d.home, {".var", "app", "org.mozilla.firefox", ".mozilla", "firefox"}), "flatpak");
  return roots;
}

std::vector<BrowserRoot> windows_roots(const BrowserHomeDirs& d) {
  const fs::path local =
      d.local_app_data.empty() ? below(d.home, {"AppData", "Local"}) : d.local_app_data;
  const fs::path roaming = d.app_data.empty() ? below(d.home, {"AppData", "Roaming"}) : d.app_data;
  std::vector<BrowserRoot> roots;
  add(roots, "Chrome", false, below(local, {"Google", "Chrome", "User Data"}));
  add(roots, "Chrome", false, below(local, {"Google", "Chrome Beta", "User Data"}));
  add(roots, "Edge", false, below(local, {"Microsoft", "Edge", "User Data"}));
  add(roots, "Brave", false, below(local, {"BraveSoftware", "Brave-Browser", "User Data"}));
  add(roots, "Vivaldi", false, below(local, {"Vivaldi", "User Data"}));
  add(roots, "Chromium", false, below(local, {"Chromium", "User Data"}));
  add(roots, "Opera", false, below(roaming, {"Opera Software", "Opera Stable"}));
  add(roots, "Firefox", true, below(roaming, {"Mozilla", "Firefox"}));
  return roots;
}

std::vector<BrowserRoot> macos_roots(const BrowserHomeDirs& d) {
  const fs::path support = below(d.home, {"Library", "Application Support"});
  std::vector<BrowserRoot> roots;
  add(roots, "Chrome", false, below(support, {"Google", "Chrome"}));
  add(roots, "Chrome", false, below(support, {"Google", "Chrome Beta"}));
  add(roots, "Edge", false, below(support, {"Microsoft Edge"}));
  add(roots, "Brave", false, below(support, {"BraveSoftware", "Brave-Browser"}));
  add(roots, "Vivaldi", false, below(support, {"Vivaldi"}));
  add(roots, "Chromium", false, below(support, {"Chromium"}));
  add(roots, "Opera", false, below(support, {"com.operasoftware.Opera"}));
  add(roots, "Firefox", true, below(support, {"Firefox"}));
  return roots;
}

fs::path env_path(const char* name) {
  std::optional<std::string> value = process_environment(name);
  return value && !value->empty() ? utf8_path(*value) : fs::path();
}

}  // namespace

std::vector<BrowserRoot> browser_roots_for(TableSystem system, const BrowserHomeDirs& dirs) {
  switch (system) {
    case TableSystem::kWindows:
      return windows_roots(dirs);
    case TableSystem::kMacos:
      return macos_roots(dirs);
    case TableSystem::kLinux:
      return linux_roots(dirs);
  }
  return {};
}

std::vector<BrowserRoot> browser_roots() {
  BrowserHomeDirs dirs;
  try {
    dirs.home = home_directory();
  } catch (const std::exception&) {
    return {};
  }
  if constexpr (THIS_SYSTEM == TableSystem::kWindows) {
    dirs.local_app_data = env_path("LOCALAPPDATA");
    dirs.app_data = env_path("APPDATA");
  } else if constexpr (THIS_SYSTEM == TableSystem::kLinux) {
    // Only an absolute XDG_CONFIG_HOME counts, as the XDG rules say.
    fs::path config = env_path("XDG_CONFIG_HOME");
    if (config.is_absolute()) dirs.config = config;
  }
  std::vector<BrowserRoot> roots = browser_roots_for(THIS_SYSTEM, dirs);
  std::erase_if(roots, [](const BrowserRoot& r) { return !is_dir_quietly(r.dir); });
  return roots;
}

}  // namespace vantorix
