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
  first_.clear();
  latest_.clear();
  dropped_ = 0;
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
  if (first_.size() < kKeepFirst) {
    first_.push_back(std::move(change));
  } else {
    latest_.push_back(std::move(change));
    if (latest_.size() > kKeepLatest) {
      latest_.pop_front();
      ++dropped_;
    }
  }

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

ChangeList ChangeLog::list() const {
  ChangeList list;
  for (const Json& c : first_) list.changes.push_back(c);
  for (const Json& c : latest_) list.changes.push_back(c);
  list.dropped = dropped_;
  return list;
}

}  // namespace vantorix
