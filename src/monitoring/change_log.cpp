#include "monitoring/change_log.h"

namespace vantorix {
namespace {

std::string value_text(const Json& v) {
  if (v.is_boolean()) return v.get<bool>() ? "yes" : "no";
  return v.dump();
}

std::string held_text(std::uint64_t held) {
  return std::to_string(held) + (held == 1 ? " more change" : " more changes");
}

}  // namespace

void ChangeLog::clear() {
  kept_.clear();
  lines_.clear();
}

std::optional<std::string> ChangeLog::record(const std::string& at, const std::string& what,
                                             Json from, Json to, Clock::time_point now) {
  std::string line = prefix_ + what + " " + value_text(from) + " → " + value_text(to);
  Json change = Json::object();
  change["at"] = at;
  change["what"] = what;
  change["from"] = std::move(from);
  change["to"] = to;
  kept_.add(std::move(change));

  auto [kind, first_line] = lines_.try_emplace(what);
  KindLines& k = kind->second;
  if (!first_line && now - k.last_line < kLineInterval) {
    ++k.held;
    k.latest = std::move(to);
    return std::nullopt;
  }
  if (k.held > 0) line += " (" + held_text(k.held) + " in the minute before)";
  k.last_line = now;
  k.held = 0;
  return line;
}

std::vector<std::string> ChangeLog::overdue_lines(Clock::time_point now) {
  std::vector<std::string> lines;
  for (auto& [what, k] : lines_) {
    if (k.held == 0 || now - k.last_line < kLineInterval) continue;
    lines.push_back(prefix_ + what + " changed " + std::to_string(k.held) +
                    (k.held == 1 ? " more time" : " more times") + ", now " + value_text(k.latest));
    k.last_line = now;
    k.held = 0;
  }
  return lines;
}

ChangeList ChangeLog::list() const { return {kept_.list(), kept_.dropped()}; }

}  // namespace vantorix
