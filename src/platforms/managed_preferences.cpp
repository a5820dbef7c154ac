#include "platforms/managed_preferences.h"

#include <optional>
#include <vector>

#include "platforms/browser_read_support.h"
#include "rules/property_list.h"

namespace vantorix {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kManagedPreferencesCap = 1 * kMiB;
constexpr std::string_view kLabel = "managed preferences";
constexpr std::string_view kFirefoxSwitch = "EnterprisePoliciesEnabled";

using Kind = PolicyValue::Kind;

// One file's dictionary, or why it cannot be read; neither when the file does not exist.
struct Source {
  std::optional<PlistValue> root;
  std::string error;
};

Source load(const fs::path& file) {
  Source s;
  SourceStatus status;
  bool missing = false;
  std::optional<std::string> bytes =
      read_capped_file(file, kManagedPreferencesCap, kLabel, status, &missing);
  if (missing) return s;
  if (bytes) {
    PropertyList list = read_property_list(*bytes);
    if (!list.root) {
      status.problem(kLabel, list.error);
    } else if (list.root->kind != PlistValue::Kind::kDict) {
      status.problem(kLabel, "not a dictionary");
    } else {
      s.root = std::move(list.root);
      return s;
    }
  }
  s.error = status.text();
  return s;
}

PolicyValue policy_value(const PlistValue& v) {
  switch (v.kind) {
    case PlistValue::Kind::kBool:
      return {Kind::kBool, v.boolean ? "true" : "false"};
    case PlistValue::Kind::kInteger:
      return {Kind::kInt, std::to_string(v.integer)};
    case PlistValue::Kind::kString:
      return {Kind::kString, v.text};
    default:
      return {Kind::kUnknown, "not a boolean, integer or text"};
  }
}

const PlistValue* nested(const PlistValue* at, const std::vector<std::string_view>& names,
                         std::size_t from) {
  for (std::size_t i = from; at != nullptr && i < names.size(); ++i) at = at->member(names[i]);
  return at;
}

bool same(const PolicyValue& a, const PolicyValue& b) {
  return a.kind == b.kind && a.text == b.text;
}

// What one file says of a policy: kMissing when it does not set it. Firefox also takes the
// first levels of a path flattened into one top-level key joined by "__"; where it finds the
// policy in two forms that disagree, which one Firefox keeps depends on the order of the keys.
PolicyValue verdict(const PlistValue& root, std::string_view path, bool firefox) {
  std::vector<std::string_view> names;
  for (std::size_t start = 0;;) {
    const std::size_t slash = path.find('/', start);
    names.push_back(path.substr(start, slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  std::optional<PolicyValue> found;
  std::string key;
  const std::size_t forms = firefox ? names.size() : 1;
  for (std::size_t k = 0; k < forms; ++k) {
    key += k == 0 ? "" : "__";
    key += names[k];
    const PlistValue* v = nested(root.member(key), names, k + 1);
    if (v == nullptr) continue;
    PolicyValue here = policy_value(*v);
    if (found && !same(*found, here)) {
      return {Kind::kUnknown, "set both nested and flattened, differently"};
    }
    found = std::move(here);
  }
  return found ? *found : PolicyValue{};
}

// The user's and the device's verdicts together (see the class's comment).
PolicyValue combined(const std::vector<Source>& sources, std::string_view path, bool firefox) {
  std::optional<PolicyValue> found;
  for (const Source& s : sources) {
    if (!s.error.empty()) return {Kind::kUnknown, s.error};
    if (!s.root) continue;
    PolicyValue v = verdict(*s.root, path, firefox);
    if (v.kind == Kind::kMissing) continue;
    if (found && !same(*found, v)) {
      return {Kind::kUnknown,
              "set differently for the user and for the device, and which wins is not "
              "documented"};
    }
    found = std::move(v);
  }
  return found ? *found : PolicyValue{};
}

}  // namespace

std::string_view managed_preferences_domain(std::string_view browser) {
  if (browser == "Chrome") return "com.google.Chrome";
  if (browser == "Edge") return "com.microsoft.Edge";
  if (browser == "Brave") return "com.brave.Browser";
  if (browser == "Firefox") return "org.mozilla.firefox";
  return "";
}

ManagedPreferences::ManagedPreferences(fs::path root, std::string user)
    : root_(std::move(root)), user_(plain_folder_name(user) ? std::move(user) : std::string()) {}

std::vector<PolicyValue> ManagedPreferences::lookup_all(
    std::string_view browser, const std::vector<std::string_view>& paths) {
  const std::string_view domain = managed_preferences_domain(browser);
  if (domain.empty()) return std::vector<PolicyValue>(paths.size());
  const std::string file = std::string(domain) + ".plist";
  std::vector<Source> sources;
  if (!user_.empty()) sources.push_back(load(root_ / user_ / file));
  sources.push_back(load(root_ / file));

  const bool firefox = browser == "Firefox";
  // Firefox's switch, worked out once and only when a policy needs it.
  std::optional<PolicyValue> firefox_off;
  auto switch_verdict = [&]() -> const PolicyValue& {
    if (firefox_off) return *firefox_off;
    const PolicyValue on = combined(sources, kFirefoxSwitch, false);
    const bool enabled =
        (on.kind == Kind::kBool && on.text == "true") || (on.kind == Kind::kInt && on.text != "0");
    if (on.kind == Kind::kUnknown) {
      firefox_off = PolicyValue{Kind::kUnknown, std::string(kFirefoxSwitch) + ": " + on.text};
    } else if (!enabled) {
      firefox_off =
          PolicyValue{Kind::kUnknown, "set, but Firefox reads the managed preferences only with " +
                                          std::string(kFirefoxSwitch) + " true"};
    } else {
      firefox_off = PolicyValue{};  // kMissing here: the switch is on
    }
    return *firefox_off;
  };
  std::vector<PolicyValue> values;
  values.reserve(paths.size());
  for (std::string_view path : paths) {
    PolicyValue v = combined(sources, path, firefox);
    if (firefox && v.kind != Kind::kMissing && v.kind != Kind::kUnknown) {
      const PolicyValue& off = switch_verdict();
      if (off.kind != Kind::kMissing) v = off;
    }
    values.push_back(std::move(v));
  }
  return values;
}

}  // namespace vantorix
