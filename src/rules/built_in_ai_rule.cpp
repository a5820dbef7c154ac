#include "rules/built_in_ai_rule.h"

#include <charconv>
#include <chrono>
#include <cstdio>

#include "core/utf8.h"
#include "rules/url_host.h"

namespace vantorix {
namespace {

using Kind = AiKeyReading::Kind;

constexpr std::size_t kShownValue = 80;

std::string_view file_name(AiKeyFile file) {
  switch (file) {
    case AiKeyFile::kLocalState:
      return "Local State";
    case AiKeyFile::kPreferences:
      return "Preferences";
    case AiKeyFile::kPrefsJs:
      return "prefs.js";
    case AiKeyFile::kPolicy:
      return "policy";
    case AiKeyFile::kSessionFile:
      return "session";
  }
  return "";
}

// What type a row's value must have, as its off value shows: "true"/"false" a boolean,
// digits an integer, other text a string. Rows without one take what their role needs.
Kind expected_kind(const BuiltInAiKeyRow& row) {
  const std::string_view off = row.off_value;
  if (off == "true" || off == "false") return Kind::kBool;
  if (!off.empty()) {
    return off.find_first_not_of("0123456789") == std::string_view::npos ? Kind::kInt
                                                                         : Kind::kString;
  }
  switch (row.role) {
    case AiKeyRole::kSetUpStatus:
      return Kind::kInt;
    case AiKeyRole::kUserSwitch:
      return Kind::kBool;
    case AiKeyRole::kProvider:
      return Kind::kString;
    case AiKeyRole::kSetUpTime:
    case AiKeyRole::kLastUsedTime:
      return Kind::kString;
    default:
      return Kind::kMissing;  // any
  }
}

// The reading as the row expects it, or nothing when it is of another type. Registry policies
// hold booleans as DWORD 0 or 1; Chromium times may be numbers.
std::optional<std::string> typed(const AiKeyReading& r) {
  const Kind want = expected_kind(*r.row);
  if (want == Kind::kMissing || r.kind == want) return r.text;
  if (want == Kind::kBool && r.kind == Kind::kInt && (r.text == "0" || r.text == "1")) {
    return std::string(r.text == "1" ? "true" : "false");
  }
  if ((r.row->role == AiKeyRole::kLastUsedTime || r.row->role == AiKeyRole::kSetUpTime) &&
      r.kind == Kind::kInt) {
    return r.text;
  }
  return std::nullopt;
}

// A value as valid UTF-8 (the reply is JSON), cut to a fixed length and marked where it was cut.
std::string cut(const std::string& value) {
  const std::string text = decode_utf8_lossy(value);
  std::string first = first_code_points(text, kShownValue);
  return first.size() < text.size() ? first + "..." : first;
}

std::string shown(const AiKeyReading& r, const std::string& value) {
  if (r.row->role == AiKeyRole::kProvider) {
    std::string host = cut(url_host(value));
    return host.empty() ? "\"\"" : host + " (host)";
  }
  if (r.kind == Kind::kString) return "\"" + cut(value) + "\"";
  return cut(value);
}

struct Verdict {
  const AiKeyReading* decided_by = nullptr;
  bool off = false;
};

// The first set row of `role` decides (policies are listed in the browsers' order of
// precedence).
Verdict policy_verdict(const std::vector<AiKeyReading>& readings, AiKeyRole role) {
  for (const AiKeyReading& r : readings) {
    if (r.row->role != role || r.kind == Kind::kMissing || r.kind == Kind::kUnknown) continue;
    std::optional<std::string> v = typed(r);
    if (!v) continue;
    return {&r, *v == r.row->off_value};
  }
  return {};
}

}  // namespace

std::optional<std::int64_t> chromium_time_to_unix_us(const std::string& text) {
  std::int64_t v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || p != end || v <= 0) return std::nullopt;
  constexpr std::int64_t kWindowsToUnixUs = 11644473600LL * 1000000LL;
  if (v <= kWindowsToUnixUs) return std::nullopt;
  return v - kWindowsToUnixUs;
}

std::string iso_utc(std::int64_t unix_us) {
  using namespace std::chrono;
  const sys_seconds t{seconds{unix_us / 1000000}};
  const sys_days day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> hms{t - day};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return buf;
}

std::optional<BuiltInAiFinding> judge_built_in_ai(const BuiltInAssistantRow& assistant,
                                                  const std::vector<AiKeyReading>& readings) {
  BuiltInAiFinding f;
  f.browser = std::string(assistant.browser);
  f.assistant = std::string(assistant.assistant);
  bool any_set = false;
  bool set_up = false;
  const AiKeyReading* user_off = nullptr;
  const AiKeyReading* mirror_off = nullptr;
  const AiKeyReading* open_now = nullptr;
  for (const AiKeyReading& r : readings) {
    if (r.kind == Kind::kMissing) continue;
    any_set = true;
    const std::string where = std::string(file_name(r.row->file)) + " " + std::string(r.row->path);
    if (r.kind == Kind::kUnknown) {
      f.evidence.push_back(where + " unknown: " + r.text);
      continue;
    }
    std::optional<std::string> v = typed(r);
    if (!v) {
      f.evidence.push_back(where + " unknown: a value of the wrong type");
      continue;
    }
    f.evidence.push_back(where + "=" + shown(r, *v));
    switch (r.row->role) {
      case AiKeyRole::kSetUpStatus:
        if (*v == std::to_string(kSetUpValue)) set_up = true;
        break;
      case AiKeyRole::kSetUpTime:
        if (chromium_time_to_unix_us(*v)) set_up = true;
        break;
      case AiKeyRole::kLastUsedTime:
        if (auto us = chromium_time_to_unix_us(*v); us && *us > f.last_used_unix_us) {
          f.last_used_unix_us = *us;
          set_up = true;
        }
        break;
      case AiKeyRole::kUserSwitch:
        if (*v == "false" && user_off == nullptr) user_off = &r;
        break;
      case AiKeyRole::kUserControl:
        if (*v == r.row->off_value && user_off == nullptr) user_off = &r;
        break;
      case AiKeyRole::kManagedMirror:
        if (*v == r.row->off_value) mirror_off = &r;
        break;
      case AiKeyRole::kOpenNow:
        if (*v == r.row->off_value) open_now = &r;
        break;
      case AiKeyRole::kProvider: {
        std::string host = cut(url_host(*v));
        if (!host.empty()) {
          f.provider = host;
          set_up = true;
        }
        break;
      }
      default:
        break;
    }
  }
  if (!any_set && !assistant.every_profile) return std::nullopt;
  if (!assistant.undocumented.empty()) {
    f.evidence.push_back("not documented: " + std::string(assistant.undocumented));
  }
  if (f.last_used_unix_us > 0) f.last_used = iso_utc(f.last_used_unix_us);

  Verdict policy = policy_verdict(readings, AiKeyRole::kPolicy);
  if (policy.decided_by == nullptr) policy = policy_verdict(readings, AiKeyRole::kPolicyDefault);
  auto by = [](const AiKeyReading* r) { return std::string(r->row->path); };
  if (open_now != nullptr) {
    // What the browser shows now outranks any setting that says it could not.
    f.state = "in_use";
    f.evidence.push_back("open now: " + by(open_now));
  } else if (policy.off) {
    f.state = "disabled";
    f.evidence.push_back("turned off by policy " + by(policy.decided_by));
  } else if (mirror_off != nullptr) {
    f.state = "disabled";
    f.evidence.push_back("turned off by policy, as the profile's " + by(mirror_off) + " says");
  } else if (user_off != nullptr) {
    f.state = "disabled";
    f.evidence.push_back("turned off by the user: " + by(user_off));
  } else {
    f.state = set_up ? "enabled" : "available";
  }
  return f;
}

}  // namespace vantorix
