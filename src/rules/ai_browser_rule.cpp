#include "rules/ai_browser_rule.h"

#include <string>

#include "core/ascii.h"

namespace vantorix {
namespace {

// Lower-case ASCII letters, `/` for every separator: the form the table's fragments are in.
std::string path_form(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

}  // namespace

const AiBrowserRow* ai_browser_of(std::string_view process_name, std::string_view exe_path,
                                  std::span<const AiBrowserRow> rows) {
  for (const AiBrowserRow& row : rows) {
    if (!ascii_iequals(process_name, row.process)) continue;
    if (!row.path_fragment.empty() &&
        path_form(exe_path).find(path_form(row.path_fragment)) == std::string::npos) {
      continue;
    }
    return &row;
  }
  return nullptr;
}

}  // namespace vantorix
