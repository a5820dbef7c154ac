#include "browser_fixture.h"

#include <lz4.h>

#include <fstream>
#include <sstream>

#include "support/test_paths.h"

namespace vantorix::testing_support {
namespace fs = std::filesystem;

namespace {
fs::path fixtures() {
  return testing_support::source_dir() / "tests" / "platforms" / "fixtures" / "browsers";
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}
}  // namespace

std::vector<RunningBrowser> all_running() {
  std::vector<RunningBrowser> out;
  std::int64_t pid = 100;
  for (const char* name : {"Chrome", "Edge", "Brave", "Vivaldi", "Opera", "Chromium", "Firefox"}) {
    RunningBrowser b;
    b.browser = name;
    b.firefox = std::string_view(name) == "Firefox";
    b.pid = pid++;
    out.push_back(std::move(b));
  }
  return out;
}

void write_text(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string moz_lz4(const std::string& text) {
  std::string block(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(text.size()))),
                    '\0');
  const int n = LZ4_compress_default(text.data(), block.data(), static_cast<int>(text.size()),
                                     static_cast<int>(block.size()));
  std::string out("mozLz40\0", 8);
  for (int i = 0; i < 4; ++i) out += static_cast<char>((text.size() >> (8 * i)) & 0xff);
  return out + block.substr(0, static_cast<std::size_t>(n));
}

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void copy_chromium_fixture(const fs::path& root, const fs::path& extensions) {
  fs::create_directories(root);
  fs::copy(fixtures() / "chromium", root, fs::copy_options::recursive);
  fs::create_directories(extensions);
  fs::copy(fixtures() / "extensions", extensions, fs::copy_options::recursive);
  // The capture's folders of this machine were replaced by a marker.
  const fs::path prefs = root / "Default" / "Preferences";
  write_text(prefs, replace_all(read_text(prefs), "@EXTENSIONS@", extensions.generic_string()));
}

void copy_firefox_profile_fixture(const fs::path& profile) {
  fs::create_directories(profile / "sessionstore-backups");
  fs::copy_file(fixtures() / "firefox" / "extensions.json", profile / "extensions.json");
  fs::copy_file(fixtures() / "firefox" / "recovery.jsonlz4",
                profile / "sessionstore-backups" / "recovery.jsonlz4");
  write_text(profile / "prefs.js", "// prefs\n");
}

std::vector<std::string> profile_names(const std::vector<BrowserProfile>& profiles) {
  std::vector<std::string> out;
  for (const BrowserProfile& p : profiles) {
    out.push_back(p.browser + "/" + p.profile + (p.install.empty() ? "" : " (" + p.install + ")"));
  }
  return out;
}

std::string sources_of(const BrowserProfile& profile) {
  std::string out;
  for (const BrowserSource& s : profile.sources) {
    if (!out.empty()) out += " ";
    out += s.what + "=" + s.status;
  }
  return out;
}

std::vector<std::string> describe_extensions(const BrowserProfile& profile) {
  std::vector<std::string> out;
  for (const BrowserExtension& e : profile.extensions) {
    out.push_back(e.id + "|" + e.name + "|" + e.version + "|" + (e.enabled ? "on" : "off") +
                  (e.unpacked ? "|unpacked" : ""));
  }
  return out;
}

std::vector<std::string> describe_tabs(const BrowserProfile& profile) {
  std::vector<std::string> out;
  for (const BrowserTab& t : profile.tabs) out.push_back(t.host + "|" + t.title);
  return out;
}

}  // namespace vantorix::testing_support
