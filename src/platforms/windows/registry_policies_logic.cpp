#include "platforms/windows/registry_policies.h"

namespace vantorix {
namespace {

constexpr std::uint32_t kFileNotFound = 2;

PolicyValue from_dword(std::uint32_t v) { return {PolicyValue::Kind::kInt, std::to_string(v)}; }

PolicyValue unknown(const std::exception& e) {
  return {PolicyValue::Kind::kUnknown, std::string("registry value unreadable: ") + e.what()};
}

}  // namespace

// Each value is its own registry read: there is no file to read once for all of them.
std::vector<PolicyValue> RegistryPolicies::lookup_all(std::string_view browser,
                                                      const std::vector<std::string_view>& paths) {
  std::vector<PolicyValue> values;
  values.reserve(paths.size());
  for (std::string_view path : paths) values.push_back(lookup_one(browser, path));
  return values;
}

PolicyValue RegistryPolicies::lookup_one(std::string_view browser, std::string_view path) {
  const std::string_view base = policy_registry_key(browser);
  if (base.empty()) return {};
  std::string key(base);
  std::string name(path);
  const std::size_t last = path.rfind('/');
  if (last != std::string_view::npos) {
    std::string sub(path.substr(0, last));
    for (char& c : sub) {
      if (c == '/') c = '\\';
    }
    key += "\\" + sub;
    name = std::string(path.substr(last + 1));
  }
  // A DWORD first; a value of another type is read as text, so that the caller can tell a
  // value of the wrong type from a missing one.
  try {
    if (auto v = api_.machine_dword_value(key, name)) return from_dword(*v);
  } catch (const Win32Error&) {
  }
  try {
    if (auto v = api_.machine_string_value(key, name)) return {PolicyValue::Kind::kString, *v};
  } catch (const std::exception& e) {
    return unknown(e);
  }
  try {
    if (auto v = api_.user_dword_value(key, name)) return from_dword(*v);
  } catch (const Win32Error&) {
  }
  try {
    Win32Api::Handle h = api_.open_key_for_reading(key);
    std::string text;
    bool found = true;
    try {
      text = api_.query_string_value(h, name);
    } catch (const Win32Error& e) {
      api_.close_key(h);
      if (e.code() != kFileNotFound) return unknown(e);
      found = false;
    }
    if (found) {
      api_.close_key(h);
      return {PolicyValue::Kind::kString, text};
    }
  } catch (const Win32Error& e) {
    if (e.code() != kFileNotFound) return unknown(e);
  }
  return {};
}

}  // namespace vantorix
