#include "platforms/built_in_ai_policies.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platforms/browser_read_support.h"

namespace vantorix {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPolicyFileCap = 1 * kMiB;
constexpr std::size_t kMaxPolicyFiles = 64;

PolicyValue value_of(const nlohmann::json& v) {
  if (v.is_boolean()) return {PolicyValue::Kind::kBool, v.get<bool>() ? "true" : "false"};
  if (v.is_number_integer()) return {PolicyValue::Kind::kInt, std::to_string(v.get<long long>())};
  if (v.is_string()) return {PolicyValue::Kind::kString, v.get<std::string>()};
  return {PolicyValue::Kind::kUnknown, "not a boolean, number or text"};
}

// The member at a '/'-separated path, or nullptr.
const nlohmann::json* member_at(const nlohmann::json& doc, std::string_view path) {
  const nlohmann::json* at = &doc;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string name(path.substr(0, slash));
    if (!at->is_object()) return nullptr;
    auto it = at->find(name);
    if (it == at->end()) return nullptr;
    at = &*it;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return at;
}

// One policy file as read: its document, or why it cannot be read.
struct PolicyFile {
  std::optional<nlohmann::json> doc;
  std::string error;
  bool firefox = false;
};

// Reads `file`; nullopt when it does not exist.
std::optional<PolicyFile> load_policy_file(const fs::path& file, bool firefox) {
  SourceStatus status;
  bool missing = false;
  PolicyFile f;
  f.firefox = firefox;
  f.doc = read_json_file(file, kPolicyFileCap, {}, "policy file", status, &missing);
  if (missing) return std::nullopt;
  if (!f.doc) f.error = status.text();
  return f;
}

// A policy file's verdict on one path: kMissing when it does not set it.
PolicyValue verdict(const PolicyFile& file, std::string_view path) {
  if (!file.doc) return {PolicyValue::Kind::kUnknown, file.error};
  const nlohmann::json* root = file.firefox ? member_at(*file.doc, "policies") : &*file.doc;
  if (root == nullptr) return {};
  const nlohmann::json* v = member_at(*root, path);
  if (v == nullptr) return {};
  return value_of(*v);
}

std::vector<fs::path> json_files_in(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  fs::directory_iterator it(dir, ec), end;
  for (; !ec && it != end && files.size() < kMaxPolicyFiles; it.increment(ec)) {
    if (it->path().extension() == ".json") files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

// Firefox on Linux reads the system-wide file when it exists, else its installation's
// distribution/policies.json (JSONPoliciesProvider in Firefox's EnterprisePoliciesParent). Which
// installation a profile runs is not known here: the first installation found stands for it.
std::vector<PolicyFolder> policy_folders_for(TableSystem system) {
  if (system != TableSystem::kLinux) return {};
  return {
      {"Chrome", "/etc/opt/chrome/policies/managed", false},
      {"Edge", "/etc/opt/edge/policies/managed", false},
      {"Brave", "/etc/brave/policies/managed", false},
      {"Firefox", "/etc/firefox/policies/policies.json", true},
      {"Firefox", "/usr/lib/firefox/distribution/policies.json", true},
      {"Firefox", "/usr/lib/firefox-esr/distribution/policies.json", true},
      {"Firefox", "/opt/firefox/distribution/policies.json", true},
  };
}

std::vector<PolicyValue> PolicyFiles::lookup_all(std::string_view browser,
                                                 const std::vector<std::string_view>& paths) {
  std::vector<PolicyValue> values(paths.size());
  std::size_t left = paths.size();
  // The files are taken in order of precedence, each read once and dropped before the next: a
  // path is decided by the first file that sets it (or that cannot be read).
  auto take = [&](const PolicyFile& file) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
      if (values[i].kind != PolicyValue::Kind::kMissing) continue;
      values[i] = verdict(file, paths[i]);
      if (values[i].kind != PolicyValue::Kind::kMissing) --left;
    }
  };
  for (const PolicyFolder& folder : folders_) {
    if (folder.browser != browser || left == 0) continue;
    if (folder.firefox) {
      // Firefox reads one file, the first that exists, and nothing of the others.
      if (std::optional<PolicyFile> f = load_policy_file(folder.path, true)) {
        take(*f);
        break;
      }
      continue;
    }
    for (const fs::path& file : json_files_in(folder.path)) {
      if (left == 0) break;
      if (std::optional<PolicyFile> f = load_policy_file(file, false)) take(*f);
    }
  }
  return values;
}

std::string_view policy_registry_key(std::string_view browser) {
  if (browser == "Chrome") return "Software\\Policies\\Google\\Chrome";
  if (browser == "Edge") return "Software\\Policies\\Microsoft\\Edge";
  if (browser == "Brave") return "Software\\Policies\\BraveSoftware\\Brave";
  if (browser == "Firefox") return "Software\\Policies\\Mozilla\\Firefox";
  return "";
}

}  // namespace vantorix
