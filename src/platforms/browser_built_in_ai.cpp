#include "platforms/browser_built_in_ai.h"

#include <algorithm>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "platforms/browser_read_support.h"
#include "rules/prefs_js.h"

namespace vantorix {
namespace fs = std::filesystem;

namespace {

using Kind = AiKeyReading::Kind;

AiKeyReading reading_of(const BuiltInAiKeyRow& row, const nlohmann::json* v) {
  AiKeyReading r;
  r.row = &row;
  if (v == nullptr || v->is_null()) return r;
  if (v->is_boolean()) {
    r.kind = Kind::kBool;
    r.text = v->get<bool>() ? "true" : "false";
  } else if (v->is_number_integer()) {
    r.kind = Kind::kInt;
    r.text = std::to_string(v->get<long long>());
  } else if (v->is_string()) {
    r.kind = Kind::kString;
    r.text = v->get<std::string>();
  } else {
    r.kind = Kind::kUnknown;
    r.text = "not a boolean, number or text";
  }
  return r;
}

AiKeyReading reading_of(const BuiltInAiKeyRow& row, const PolicyValue& v) {
  AiKeyReading r;
  r.row = &row;
  r.text = v.text;
  switch (v.kind) {
    case PolicyValue::Kind::kMissing:
      r.kind = Kind::kMissing;
      break;
    case PolicyValue::Kind::kBool:
      r.kind = Kind::kBool;
      break;
    case PolicyValue::Kind::kInt:
      r.kind = Kind::kInt;
      break;
    case PolicyValue::Kind::kString:
      r.kind = Kind::kString;
      break;
    case PolicyValue::Kind::kUnknown:
      r.kind = Kind::kUnknown;
      break;
  }
  return r;
}

// The member at a dotted preference name in Chromium's JSON.
const nlohmann::json* at_dotted(const nlohmann::json& doc, std::string_view name) {
  const nlohmann::json* at = &doc;
  while (!name.empty()) {
    const std::size_t dot = name.find('.');
    if (!at->is_object()) return nullptr;
    auto it = at->find(std::string(name.substr(0, dot)));
    if (it == at->end()) return nullptr;
    at = &*it;
    name = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  }
  return at;
}

// A Chromium JSON file with only the top-level members the table reads.
std::optional<nlohmann::json> read_chromium_json(const fs::path& file, std::size_t cap,
                                                 const std::set<std::string>& tops,
                                                 std::string_view label, SourceStatus& status) {
  bool missing = false;
  std::optional<std::string> text = read_capped_file(file, cap, label, status, &missing);
  if (!text) return std::nullopt;
  status.read();
  if (json_nesting_depth(*text) > kMaxJsonDepth) {
    status.problem(label, "nested too deeply");
    return std::nullopt;
  }
  auto keep = [&tops](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    if (event != nlohmann::json::parse_event_t::key || depth != 1) return true;
    return parsed.is_string() && tops.count(parsed.get_ref<const std::string&>()) > 0;
  };
  try {
    return nlohmann::json::parse(*text, keep);
  } catch (const nlohmann::json::exception&) {
    status.problem(label, "not JSON");
  }
  return std::nullopt;
}

std::vector<const BuiltInAiKeyRow*> rows_of(std::string_view browser) {
  std::vector<const BuiltInAiKeyRow*> rows;
  for (const BuiltInAiKeyRow& row : BUILT_IN_AI_KEYS) {
    if (row.browser == browser) rows.push_back(&row);
  }
  return rows;
}

void read_chromium(const BrowserProfile& p, const std::vector<const BuiltInAiKeyRow*>& rows,
                   std::vector<AiKeyReading>& out, SourceStatus& status) {
  std::set<std::string> prefs_tops, state_tops;
  for (const BuiltInAiKeyRow* row : rows) {
    const std::string top(row->path.substr(0, row->path.find('.')));
    if (row->file == AiKeyFile::kPreferences) prefs_tops.insert(top);
    if (row->file == AiKeyFile::kLocalState) state_tops.insert(top);
  }
  std::optional<nlohmann::json> prefs, state;
  if (!prefs_tops.empty()) {
    prefs = read_chromium_json(p.dir / "Preferences", kPreferencesCap, prefs_tops, "Preferences",
                               status);
  }
  if (!state_tops.empty()) {
    state = read_chromium_json(p.dir.parent_path() / "Local State", kLocalStateCap, state_tops,
                               "Local State", status);
  }
  for (const BuiltInAiKeyRow* row : rows) {
    const std::optional<nlohmann::json>& doc = row->file == AiKeyFile::kPreferences ? prefs
                                               : row->file == AiKeyFile::kLocalState
                                                   ? state
                                                   : std::optional<nlohmann::json>();
    if (row->file == AiKeyFile::kPreferences || row->file == AiKeyFile::kLocalState) {
      out.push_back(reading_of(*row, doc ? at_dotted(*doc, row->path) : nullptr));
    }
  }
}

void read_firefox(const BrowserProfile& p, const std::vector<const BuiltInAiKeyRow*>& rows,
                  std::vector<AiKeyReading>& out, SourceStatus& status) {
  std::vector<std::string_view> wanted;
  for (const BuiltInAiKeyRow* row : rows) {
    if (row->file == AiKeyFile::kPrefsJs) wanted.push_back(row->path);
  }
  if (wanted.empty()) return;
  std::map<std::string, PrefValue> prefs;
  // user.js is applied over prefs.js at every start.
  for (const char* name : {"prefs.js", "user.js"}) {
    bool missing = false;
    std::optional<std::string> text =
        read_capped_file(p.dir / name, kPrefsJsCap, name, status, &missing);
    if (!text) continue;
    status.read();
    for (auto& [key, value] : parse_user_prefs(*text, wanted)) prefs[key] = std::move(value);
  }
  for (const BuiltInAiKeyRow* row : rows) {
    if (row->file == AiKeyFile::kSessionFile) {
      AiKeyReading r;
      r.row = row;
      // Only a running Firefox shows a panel: a closed profile's last session says nothing of now.
      if (p.open && std::find(p.open_sidebars.begin(), p.open_sidebars.end(), row->off_value) !=
                        p.open_sidebars.end()) {
        r.kind = Kind::kString;
        r.text = std::string(row->off_value);
      }
      out.push_back(std::move(r));
      continue;
    }
    if (row->file != AiKeyFile::kPrefsJs) continue;
    AiKeyReading r;
    r.row = row;
    auto it = prefs.find(std::string(row->path));
    if (it != prefs.end()) {
      r.kind = it->second.kind == PrefValue::Kind::kBool  ? Kind::kBool
               : it->second.kind == PrefValue::Kind::kInt ? Kind::kInt
                                                          : Kind::kString;
      r.text = it->second.text;
    }
    out.push_back(std::move(r));
  }
}

}  // namespace

std::vector<BuiltInAiFinding> read_built_in_ai(std::vector<BrowserProfile>& profiles,
                                               BuiltInAiPolicies& policies) {
  std::vector<BuiltInAiFinding> found;
  // Policies are per machine and user: looked up once per browser, not per profile.
  std::map<std::string, std::vector<AiKeyReading>> policy_readings;
  for (BrowserProfile& p : profiles) {
    const BuiltInAssistantRow* assistant = built_in_assistant_of(p.browser);
    if (assistant == nullptr) continue;
    const std::vector<const BuiltInAiKeyRow*> rows = rows_of(p.browser);
    auto cached = policy_readings.find(p.browser);
    if (cached == policy_readings.end()) {
      std::vector<const BuiltInAiKeyRow*> policy_rows;
      std::vector<std::string_view> paths;
      for (const BuiltInAiKeyRow* row : rows) {
        if (row->file != AiKeyFile::kPolicy) continue;
        policy_rows.push_back(row);
        paths.push_back(row->path);
      }
      std::vector<AiKeyReading> readings;
      if (!paths.empty()) {
        const std::vector<PolicyValue> values = policies.lookup_all(p.browser, paths);
        for (std::size_t i = 0; i < policy_rows.size() && i < values.size(); ++i) {
          readings.push_back(reading_of(*policy_rows[i], values[i]));
        }
      }
      cached = policy_readings.emplace(p.browser, std::move(readings)).first;
    }
    std::vector<AiKeyReading> readings = cached->second;
    SourceStatus status;
    try {
      if (p.browser == "Firefox") {
        read_firefox(p, rows, readings, status);
      } else {
        read_chromium(p, rows, readings, status);
      }
    } catch (const std::exception& e) {
      status.problem("built-in assistant", e.what());
    }
    p.sources.push_back({"built_in_ai", status.text()});
    if (std::optional<BuiltInAiFinding> f = judge_built_in_ai(*assistant, readings)) {
      f->profile = p.profile;
      found.push_back(std::move(*f));
    }
  }
  return found;
}

}  // namespace vantorix
