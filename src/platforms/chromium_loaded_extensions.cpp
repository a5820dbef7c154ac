// Extensions a Chromium was started with (--load-extension): unpacked folders that appear in no
// store, read from their manifests like installed ones.
#include <sodium.h>

#include <algorithm>
#include <system_error>

#include "core/utf8_path.h"
#include "platforms/browser_readers.h"

namespace vantorix {
namespace fs = std::filesystem;

namespace {

// At most this many folders of one command line are read.
constexpr std::size_t kMaxLoadedExtensions = 100;

std::string string_member(const nlohmann::json& object, const char* name) {
  auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The manifest's "key" (base64 of the public key) as bytes; nothing when absent or not base64.
std::optional<std::string> manifest_key(const nlohmann::json& manifest) {
  const std::string key = string_member(manifest, "key");
  if (key.empty()) return std::nullopt;
  std::string bytes(key.size(), '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), key.data(),
                        key.size(), " \t\r\n", &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  bytes.resize(length);
  return bytes;
}

}  // namespace

std::string chromium_extension_id(std::string_view key_or_path) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(key_or_path.data()),
                     key_or_path.size());
  std::string id;
  for (int i = 0; i < 16; ++i) {
    id += static_cast<char>('a' + (digest[i] >> 4));
    id += static_cast<char>('a' + (digest[i] & 0x0F));
  }
  return id;
}

std::vector<BrowserExtension> read_loaded_extensions(const std::vector<fs::path>& folders,
                                                     SourceStatus& status) {
  std::vector<BrowserExtension> out;
  for (std::size_t i = 0; i < folders.size() && i < kMaxLoadedExtensions; ++i) {
    const fs::path& folder = folders[i];
    if (!folder.is_absolute()) continue;  // relative to a working folder not known here
    bool missing = false;
    std::optional<nlohmann::json> manifest = read_json_file(folder / "manifest.json", kManifestCap,
                                                            {}, "manifest.json", status, &missing);
    if (!manifest) continue;
    if (!manifest->is_object()) {
      status.problem("manifest.json", "odd types");
      continue;
    }
    if (manifest->contains("theme") || manifest->contains("app")) continue;
    BrowserExtension e;
    if (std::optional<std::string> key = manifest_key(*manifest)) {
      e.id = chromium_extension_id(*key);  // a store extension's copy keeps its store id
    } else {
      std::error_code ec;
      const fs::path real = fs::weakly_canonical(folder, ec);
      e.id = chromium_extension_id(path_text(ec ? folder : real));
    }
    e.name = chromium_display_name(*manifest, folder, status);
    e.version = string_member(*manifest, "version");
    e.unpacked = true;
    out.push_back(std::move(e));
  }
  return out;
}

void add_loaded_extensions(const std::vector<const RunningBrowser*>& browsers,
                           std::vector<BrowserExtension>& extensions, SourceStatus& status) {
  for (const RunningBrowser* b : browsers) {
    if (b->load_extensions.empty()) continue;
    for (BrowserExtension& e : read_loaded_extensions(b->load_extensions, status)) {
      auto same = std::find_if(extensions.begin(), extensions.end(),
                               [&](const BrowserExtension& x) { return x.id == e.id; });
      if (same != extensions.end()) {
        same->unpacked = true;
      } else if (extensions.size() < kMaxExtensions) {
        extensions.push_back(std::move(e));
      }
    }
  }
}

}  // namespace vantorix
