#include "monitoring/ai_tools.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "core/utf8.h"
#include "core/utf8_path.h"
#include "platforms/extension_paths.h"

namespace vantorix {
namespace fs = std::filesystem;

namespace {

// A kind's rows with their patterns folded to lower case, folded once.
struct FoldedRow {
  std::string pattern;
  const AiExtensionRow* row;
};

const std::vector<FoldedRow>& folded_rows(std::string_view kind) {
  static const auto table = [] {
    std::vector<std::pair<std::string_view, std::vector<FoldedRow>>> out;
    for (const AiExtensionKind& k : AI_EXTENSIONS) {
      std::vector<FoldedRow> rows;
      for (const AiExtensionRow& row : k.rows) rows.push_back({to_lower(row.pattern), &row});
      out.emplace_back(k.kind, std::move(rows));
    }
    return out;
  }();
  static const std::vector<FoldedRow> none;
  for (const auto& [k, rows] : table) {
    if (k == kind) return rows;
  }
  return none;
}

// The first row of the kind whose pattern occurs in the entry's name, case ignored.
const AiExtensionRow* first_matching_row(const std::vector<FoldedRow>& rows,
                                         const std::string& folded_name) {
  for (const FoldedRow& r : rows) {
    if (folded_name.find(r.pattern) != std::string::npos) return r.row;
  }
  return nullptr;
}

// The editor's first word: "VS" for "VS Code", so VS Code's folders count as one editor.
std::string editor_base(const std::string& editor) {
  auto end = std::find_if(editor.begin(), editor.end(),
                          [](unsigned char c) { return std::isspace(c) != 0; });
  return std::string(editor.begin(), end);
}

Json extension_hit(const AiExtensionRow& row, const ExtensionDir& dir, const std::string& entry) {
  Json hit = Json::object();
  hit["name"] = row.name;
  hit["editor"] = dir.editor_name;
  hit["folder"] = entry;
  hit["path"] = path_text(utf8_path(dir.ext_path) / utf8_path(entry));
  hit["type"] = "extension";
  return hit;
}

// "cursor" -> "Cursor".
std::string capitalized(const std::string& key) {
  std::string out = to_lower(key);
  if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

bool exists_quietly(const std::string& path) {
  std::error_code ec;
  return fs::exists(utf8_path(path), ec);
}

std::string expand_for_this_system(const std::string& path) {
  if constexpr (THIS_SYSTEM == TableSystem::kWindows) {
    return expand_percent_variables(path, process_environment);
  } else {
    return path;
  }
}

}  // namespace

FolderListing list_folder(const std::string& dir) {
  FolderListing out;
  std::error_code ec;
  fs::directory_iterator it(utf8_path(dir), ec);
  if (ec) return out;
  out.opened = true;
  // An error part-way ends the listing; the names read before it still count.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    out.names.push_back(path_text(it->path().filename()));
  }
  return out;
}

std::vector<ExtensionDir> get_extension_paths() {
  return get_platform().get_extension_search_paths();
}

Json scan_ai_extensions(const std::vector<ExtensionDir>& dirs, const FolderLister& list) {
  std::vector<Json> found;
  for (const ExtensionDir& dir : dirs) {
    if (!exists_quietly(dir.ext_path)) continue;
    FolderListing entries = list(dir.ext_path);
    const std::vector<FoldedRow>& rows = folded_rows(dir.editor_type);
    for (const std::string& entry : entries.names) {
      if (const AiExtensionRow* row = first_matching_row(rows, to_lower(entry))) {
        found.push_back(extension_hit(*row, dir, entry));
      }
    }
  }
  Json kept = Json::array();
  std::set<std::pair<std::string, std::string>> keys;
  for (Json& hit : found) {
    auto key = std::make_pair(hit["name"].get<std::string>(),
                              editor_base(hit["editor"].get<std::string>()));
    if (keys.insert(std::move(key)).second) kept.push_back(std::move(hit));
  }
  return kept;
}

Json scan_ai_extensions(const std::vector<ExtensionDir>& dirs) {
  return scan_ai_extensions(dirs, list_folder);
}

Json scan_ai_extensions() { return scan_ai_extensions(get_extension_paths()); }

Json check_ai_native_editors(const std::vector<AiNativeEditor>& editors,
                             const std::function<std::string(const std::string&)>& expand) {
  Json hits = Json::array();
  for (const AiNativeEditor& editor : editors) {
    for (const std::string& candidate : editor.paths) {
      std::string path;
      try {
        path = expand(candidate);
      } catch (const std::exception&) {
        continue;
      }
      if (!exists_quietly(path)) continue;
      Json hit = Json::object();
      hit["name"] = editor.name;
      hit["editor"] = capitalized(editor.key);
      hit["path"] = path;
      hit["type"] = "ai_native_editor";
      hits.push_back(std::move(hit));
      break;
    }
  }
  return hits;
}

Json check_ai_native_editors() {
  return check_ai_native_editors(ai_native_editors(), expand_for_this_system);
}

Json scan_all_ai_tools() {
  Json hits = scan_ai_extensions();
  for (Json& hit : check_ai_native_editors()) hits.push_back(std::move(hit));
  return hits;
}

}  // namespace vantorix
