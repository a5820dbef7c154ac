#include "rules/browser_process_rule.h"

#include <algorithm>
#include <optional>
#include <set>

#include "core/ascii.h"
#include "rules/browser_automation_rule.h"

namespace vantorix {
namespace {

// The switch's name and, when written with '=', its value; nothing for an argument that is none.
struct Switch {
  std::string_view name;
  std::optional<std::string_view> value;
};

std::optional<Switch> parse_switch(std::string_view arg, bool windows) {
  if (arg.starts_with("--")) {
    arg.remove_prefix(2);
  } else if (arg.starts_with("-") || (windows && arg.starts_with("/"))) {
    arg.remove_prefix(1);
  } else {
    return std::nullopt;
  }
  const std::size_t eq = arg.find('=');
  if (eq == std::string_view::npos) return Switch{arg, std::nullopt};
  return Switch{arg.substr(0, eq), arg.substr(eq + 1)};
}

// The file name of a path written with either separator.
std::string_view file_name(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

const BrowserProcessRow* row_named(std::string_view name, std::span<const BrowserProcessRow> rows) {
  if (name.empty()) return nullptr;
  for (const BrowserProcessRow& row : rows) {
    if (ascii_iequals(name, row.process)) return &row;
  }
  return nullptr;
}

bool is_child(const SeenProcess& p, bool windows) {
  return is_browser_child_process(p.args, false, windows) ||
         is_browser_child_process(p.args, true, windows);
}

}  // namespace

std::string switch_value(const std::vector<std::string>& args, std::string_view name, bool separate,
                         bool windows) {
  std::string found;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--") break;
    const std::optional<Switch> s = parse_switch(args[i], windows);
    if (!s || !ascii_iequals(s->name, name)) continue;
    if (s->value) {
      found = std::string(*s->value);
    } else if (separate && i + 1 < args.size()) {
      found = args[++i];
    }
  }
  return found;
}

std::vector<std::string> load_extension_dirs(const std::vector<std::string>& args, bool windows) {
  std::vector<std::string> dirs;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--") break;
    const std::optional<Switch> s = parse_switch(args[i], windows);
    if (!s || !s->value || !ascii_iequals(s->name, "load-extension")) continue;
    std::string_view rest = *s->value;
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      std::string_view dir = rest.substr(0, comma);
      if (!dir.empty()) dirs.emplace_back(dir);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
  }
  return dirs;
}

std::vector<RecognisedBrowser> recognise_browsers(std::span<const SeenProcess> processes,
                                                  std::span<const BrowserProcessRow> rows,
                                                  bool windows) {
  // What the Chromium helpers say of their main process: its executable and its folder.
  std::set<std::string> helper_paths, helper_dirs;
  for (const SeenProcess& p : processes) {
    if (!is_browser_child_process(p.args, false, windows)) continue;
    if (!p.path.empty()) helper_paths.insert(p.path);
    std::string dir = switch_value(p.args, "user-data-dir", false, windows);
    if (!dir.empty()) helper_dirs.insert(std::move(dir));
  }
  std::vector<RecognisedBrowser> out;
  for (const SeenProcess& p : processes) {
    if (is_child(p, windows)) continue;
    RecognisedBrowser b{p.pid, "", false, ""};
    if (const BrowserProcessRow* row = row_named(p.name, rows)) {
      b = {p.pid, std::string(row->browser), row->firefox, "name"};
    } else if (const BrowserProcessRow* real = row_named(file_name(p.path), rows)) {
      b = {p.pid, std::string(real->browser), real->firefox, "path"};
    } else {
      const std::string dir = switch_value(p.args, "user-data-dir", false, windows);
      if (dir.empty()) continue;
      if (!(p.path.empty() ? false : helper_paths.count(p.path)) && !helper_dirs.count(dir))
        continue;
      b = {p.pid, "Chromium", false, "switches"};
    }
    out.push_back(std::move(b));
  }
  return out;
}

}  // namespace vantorix
