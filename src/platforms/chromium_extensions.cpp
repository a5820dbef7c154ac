#include <algorithm>
#include <map>
#include <optional>
#include <system_error>

#include "core/utf8_path.h"
#include "platforms/browser_readers.h"

namespace vantorix {
namespace fs = std::filesystem;

namespace {

using nlohmann::json;

// Where Chromium says an extension came from (extensions.settings.<id>.location).
constexpr int kUnpacked = 4;
constexpr int kComponent = 5;
constexpr int kCommandLine = 8;  // --load-extension: unpacked too
constexpr int kExternalComponent = 10;

// What the two preference files say of one extension.
struct PrefEntry {
  std::optional<int> state;
  bool disabled_for_reason = false;
  std::optional<int> location;
  std::string path;
  json manifest;  // a copy some versions keep in the preferences
};

const json* member(const json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

std::string string_member(const json& object, std::string_view name) {
  const json* v = member(object, name);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

void read_preferences(const fs::path& profile, std::map<std::string, PrefEntry>& entries,
                      SourceStatus& status, bool& any_file) {
  for (std::string_view file : {"Preferences", "Secure Preferences"}) {
    bool missing = false;
    std::optional<json> doc = read_json_file(profile / utf8_path(file), kPreferencesCap,
                                             {"extensions", "settings"}, file, status, &missing);
    if (missing) continue;
    any_file = true;
    if (!doc) continue;
    const json* extensions = member(*doc, "extensions");
    const json* settings = extensions ? member(*extensions, "settings") : nullptr;
    if (!settings) continue;
    if (!settings->is_object()) {
      status.problem(file, "odd types");
      continue;
    }
    for (const auto& [id, value] : settings->items()) {
      if (!value.is_object() || !plain_folder_name(id)) {
        status.problem(file, "odd types");
        continue;
      }
      PrefEntry& e = entries[id];
      if (const json* s = member(value, "state"); s && s->is_number_integer()) {
        e.state = s->get<int>();
      }
      if (const json* r = member(value, "disable_reasons")) {
        // A bit mask in older versions, a list of reasons in newer ones.
        if ((r->is_number_integer() && r->get<long long>() != 0) || (r->is_array() && !r->empty()))
          e.disabled_for_reason = true;
      }
      if (const json* l = member(value, "location"); l && l->is_number_integer()) {
        e.location = l->get<int>();
      }
      if (std::string p = string_member(value, "path"); !p.empty()) e.path = std::move(p);
      if (const json* m = member(value, "manifest"); m && m->is_object()) e.manifest = *m;
    }
  }
}

// The extension folders' names (store ids) in <profile>/Extensions.
std::vector<std::string> extension_folders(const fs::path& dir, SourceStatus& status,
                                           bool& any_file) {
  std::vector<std::string> ids;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) {
    if (ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
      status.problem("Extensions folder", "cannot be listed");
    return ids;
  }
  any_file = true;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) {
      status.problem("Extensions folder", "cannot be listed");
      break;
    }
    std::string name = path_text(it->path().filename());
    if (name != "Temp" && plain_folder_name(name) && is_dir_quietly(it->path()))
      ids.push_back(std::move(name));
    if (ids.size() >= kMaxExtensions) break;
  }
  return ids;
}

// The newest version folder of an installed extension.
std::optional<fs::path> newest_version(const fs::path& dir) {
  std::error_code ec;
  std::optional<std::string> best;
  std::size_t seen = 0;
  for (fs::directory_iterator it(dir, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    if (++seen > 64) break;
    std::string name = path_text(it->path().filename());
    if (!is_dir_quietly(it->path())) continue;
    if (!best || version_folder_less(*best, name)) best = std::move(name);
  }
  if (!best) return std::nullopt;
  return dir / utf8_path(*best);
}

// Looks up a message name as the browser does: case ignored.
std::optional<std::string> find_message(const json& messages, std::string_view key) {
  if (!messages.is_object()) return std::nullopt;
  auto lower = [](std::string_view s) {
    std::string out(s);
    for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    return out;
  };
  const std::string want = lower(key);
  for (const auto& [name, value] : messages.items()) {
    if (lower(name) != want) continue;
    std::string text = string_member(value, "message");
    if (!text.empty()) return text;
  }
  return std::nullopt;
}

}  // namespace

std::string chromium_display_name(const json& manifest, const fs::path& dir, SourceStatus& status) {
  std::string name = string_member(manifest, "name");
  if (name.size() <= 8 || !name.starts_with("__MSG_") || !name.ends_with("__")) return name;
  const std::string key = name.substr(6, name.size() - 8);
  std::vector<std::string> locales;
  if (std::string d = string_member(manifest, "default_locale"); plain_folder_name(d)) {
    locales.push_back(d);
  }
  for (const char* fallback : {"en", "en_US"}) {
    if (std::find(locales.begin(), locales.end(), fallback) == locales.end())
      locales.emplace_back(fallback);
  }
  for (const std::string& locale : locales) {
    bool missing = false;
    std::optional<json> messages =
        read_json_file(dir / "_locales" / utf8_path(locale) / "messages.json", kMessagesCap, {},
                       "messages.json", status, &missing);
    if (missing) continue;
    if (!messages) return name;
    if (std::optional<std::string> text = find_message(*messages, key)) return *text;
    status.problem("messages.json", "name not found");
    return name;
  }
  status.problem("messages.json", "missing locale");
  return name;
}

bool version_folder_less(std::string_view a, std::string_view b) {
  // Compares the runs of digits as numbers and everything else as text.
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool da = a[i] >= '0' && a[i] <= '9', db = b[j] >= '0' && b[j] <= '9';
    if (da && db) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && a[ei] >= '0' && a[ei] <= '9') ++ei;
      while (ej < b.size() && b[ej] >= '0' && b[ej] <= '9') ++ej;
      std::string_view na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
      while (na.size() > 1 && na.front() == '0') na.remove_prefix(1);
      while (nb.size() > 1 && nb.front() == '0') nb.remove_prefix(1);
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      i = ei;
      j = ej;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  return a.size() - i < b.size() - j;
}

std::vector<BrowserExtension> read_chromium_extensions(const fs::path& profile,
                                                       SourceStatus& status) {
  bool any_file = false;
  std::map<std::string, PrefEntry> prefs;
  read_preferences(profile, prefs, status, any_file);
  const fs::path installed = profile / "Extensions";
  std::vector<std::string> ids = extension_folders(installed, status, any_file);
  for (const auto& [id, entry] : prefs) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  std::sort(ids.begin(), ids.end());
  if (ids.size() > kMaxExtensions) ids.resize(kMaxExtensions);

  std::vector<BrowserExtension> out;
  for (const std::string& id : ids) {
    auto p = prefs.find(id);
    const PrefEntry entry = p == prefs.end() ? PrefEntry{} : p->second;
    const int location = entry.location.value_or(0);
    // The browser's own parts are not the user's extensions.
    if (location == kComponent || location == kExternalComponent) continue;
    const bool unpacked = location == kUnpacked || location == kCommandLine;

    std::optional<fs::path> dir;
    const fs::path listed = utf8_path(entry.path);
    if (unpacked && listed.is_absolute()) {
      dir = listed;
    } else if (!entry.path.empty() && !listed.is_absolute()) {
      bool plain = true;
      for (const fs::path& part : listed) plain = plain && plain_folder_name(path_text(part));
      if (plain) dir = installed / listed;
    }
    if (!dir || !is_dir_quietly(*dir)) dir = newest_version(installed / utf8_path(id));

    json manifest;
    if (dir) {
      bool missing = false;
      std::optional<json> read = read_json_file(*dir / "manifest.json", kManifestCap, {},
                                                "manifest.json", status, &missing);
      if (read) manifest = std::move(*read);
      if (missing && entry.manifest.is_null()) status.problem("manifest.json", "missing");
      if (!read && !missing) continue;
    }
    if (!manifest.is_object()) manifest = entry.manifest;
    // A preference entry with no files (an extension being removed) is not installed.
    if (!manifest.is_object()) {
      if (!dir && p != prefs.end()) continue;
      status.problem("manifest.json", "odd types");
      continue;
    }
    // Themes and apps are no extensions.
    if (member(manifest, "theme") || member(manifest, "app")) continue;

    BrowserExtension e;
    e.id = id;
    e.name = chromium_display_name(manifest, dir.value_or(fs::path()), status);
    e.version = string_member(manifest, "version");
    e.enabled = !entry.disabled_for_reason && entry.state.value_or(1) != 0;
    e.unpacked = unpacked;
    out.push_back(std::move(e));
  }
  if (any_file) status.read();
  return out;
}

}  // namespace vantorix
