#include "platforms/linux/window_parsing.h"

#include <stdexcept>

#include "core/utf8.h"

namespace vantorix {
namespace {

constexpr std::string_view kSpace = " \t\n\v\f\r";

bool is_space(char c) { return kSpace.find(c) != std::string_view::npos; }

// Calls `line` for every non-blank line of the trimmed text.
template <typename F>
void for_each_line(std::string_view text, F&& line) {
  text = trim_space(text);
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view one = text.substr(0, nl);
    if (!trim_space(one).empty()) line(one);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
}

// Splits off the next run of non-space characters, skipping the space in front of it.
std::string_view next_field(std::string_view& rest) {
  std::size_t start = 0;
  while (start < rest.size() && is_space(rest[start])) ++start;
  std::size_t end = start;
  while (end < rest.size() && !is_space(rest[end])) ++end;
  std::string_view field = rest.substr(start, end - start);
  rest.remove_prefix(end);
  return field;
}

}  // namespace

std::vector<ListedWindow> parse_wmctrl_windows(std::string_view text) {
  std::vector<ListedWindow> windows;
  for_each_line(text, [&](std::string_view line) {
    std::string_view rest = line;
    std::string_view wid = next_field(rest);
    next_field(rest);  // desktop number
    std::string_view pid_field = next_field(rest);
    std::string_view machine = next_field(rest);
    std::size_t title_start = 0;
    while (title_start < rest.size() && is_space(rest[title_start])) ++title_start;
    std::string_view title = rest.substr(title_start);
    if (machine.empty() || title.empty()) return;
    auto pid = parse_decimal(pid_field);
    if (!pid) {
      throw std::runtime_error("wmctrl printed a process id that is not a number: '" +
                               std::string(pid_field) + "'");
    }
    if (*pid == 0) return;
    windows.push_back(ListedWindow{std::string(wid), std::string(title), *pid});
  });
  return windows;
}

std::vector<std::string> parse_window_ids(std::string_view text) {
  std::vector<std::string> ids;
  for_each_line(text, [&](std::string_view line) { ids.emplace_back(trim_space(line)); });
  return ids;
}

WindowEntry make_window_entry(ListedWindow window, const ProcessNameLookup& name_of) {
  WindowEntry entry;
  entry.wid = std::move(window.wid);
  entry.title_lower = to_lower(window.title);
  entry.title = std::move(window.title);
  entry.pid = window.pid;
  if (window.pid) {
    if (auto name = name_of(*window.pid)) entry.process = to_lower(*name);
  }
  return entry;
}

}  // namespace vantorix
