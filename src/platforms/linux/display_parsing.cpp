#include "platforms/linux/display_parsing.h"

#include <charconv>
#include <set>
#include <stdexcept>
#include <string>

#include "core/json_reader.h"
#include "core/words.h"

namespace vantorix {
namespace {

constexpr int kMaxDocumentDepth = 16;

// Reads a signed decimal at the front of `text` and drops it from there.
bool take_number(std::string_view& text, std::int64_t& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  if (ec != std::errc() || ptr == text.data()) return false;
  text.remove_prefix(static_cast<std::size_t>(ptr - text.data()));
  return true;
}

bool take_char(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

// "1920/344x1080/194+0+0" (the millimetres are left out); negative offsets as "+-1920".
bool read_geometry(std::string_view g, MonitorEntry& m) {
  std::int64_t mm = 0;
  return take_number(g, m.width) && take_char(g, '/') && take_number(g, mm) && take_char(g, 'x') &&
         take_number(g, m.height) && take_char(g, '/') && take_number(g, mm) && take_char(g, '+') &&
         take_number(g, m.x) && take_char(g, '+') && take_number(g, m.y) && g.empty();
}

Json read_list(std::string_view text, const char* program) {
  Json doc;
  try {
    doc = read_ordered_json(text, kMaxDocumentDepth);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string(program) + " printed unreadable JSON: " + e.what());
  }
  if (!doc.is_array()) throw std::runtime_error(std::string(program) + " printed no list");
  return doc;
}

std::int64_t integer_of(const Json& node, const char* name) {
  auto it = node.find(name);
  if (it == node.end() || !it->is_number()) return 0;
  return it->is_number_float() ? static_cast<std::int64_t>(it->get<double>())
                               : it->get<std::int64_t>();
}

std::string text_of(const Json& node, const char* name) {
  auto it = node.find(name);
  return it != node.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool flag_of(const Json& node, const char* name) {
  auto it = node.find(name);
  return it != node.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

std::vector<MonitorEntry> parse_xrandr_monitors(std::string_view text,
                                                const std::map<std::string, std::string>& crtcs) {
  std::vector<MonitorEntry> monitors;
  bool header = false;
  while (!text.empty()) {
    std::string_view line = take_line(text);
    auto words = split_words(line);
    if (words.empty()) continue;
    if (words[0] == "Monitors:") {
      header = true;
      continue;
    }
    if (!header) continue;
    if (words.size() < 3 || words[0].back() != ':') {
      throw std::runtime_error("xrandr printed an unreadable monitor line: " + std::string(line));
    }
    MonitorEntry m;
    std::string_view name = words[1];
    if (!name.empty() && name.front() == '+') name.remove_prefix(1);
    if (!name.empty() && name.front() == '*') {
      m.primary = true;
      name.remove_prefix(1);
    }
    m.name = std::string(name);
    if (m.name.empty() || !read_geometry(words[2], m)) {
      throw std::runtime_error("xrandr printed an unreadable monitor line: " + std::string(line));
    }
    int outputs = 0;
    std::set<std::string> pictures;  // the CRTCs that feed the outputs
    for (std::size_t i = 3; i < words.size(); ++i) {
      if (words[i] == "none") continue;
      ++outputs;
      auto crtc = crtcs.find(std::string(words[i]));
      pictures.insert(crtc == crtcs.end() ? "output " + std::string(words[i]) : crtc->second);
    }
    // Outputs on their own CRTCs show parts of one picture (tiles, a video wall): one display.
    // Outputs that share a CRTC show the same picture: each is a display.
    if (!crtcs.empty()) outputs -= static_cast<int>(pictures.size()) - 1;
    m.outputs = outputs > 1 ? outputs : 1;
    monitors.push_back(std::move(m));
  }
  if (!header) throw std::runtime_error("xrandr printed no monitor list");
  return monitors;
}

std::map<std::string, std::string> parse_xrandr_crtcs(std::string_view text) {
  std::map<std::string, std::string> crtcs;
  std::string output;
  while (!text.empty()) {
    std::string_view line = take_line(text);
    auto words = split_words(line);
    if (words.empty()) continue;
    if (line.front() != ' ' && line.front() != '\t') {
      // "DP-1 connected primary 2560x2880+0+0 ...": a new output (or the "Screen 0:" line).
      output = words.size() > 1 && (words[1] == "connected" || words[1] == "disconnected")
                   ? std::string(words[0])
                   : std::string();
    } else if (!output.empty() && words[0] == "CRTC:" && words.size() > 1) {
      crtcs[output] = std::string(words[1]);
    }
  }
  return crtcs;
}

std::vector<MonitorEntry> parse_sway_outputs(std::string_view text) {
  std::vector<MonitorEntry> monitors;
  for (const Json& output : read_list(text, "swaymsg")) {
    if (!output.is_object() || !flag_of(output, "active")) continue;
    MonitorEntry m;
    m.name = text_of(output, "name");
    auto rect = output.find("rect");
    if (rect != output.end() && rect->is_object()) {
      m.x = integer_of(*rect, "x");
      m.y = integer_of(*rect, "y");
      m.width = integer_of(*rect, "width");
      m.height = integer_of(*rect, "height");
    }
    m.primary = flag_of(output, "primary");
    monitors.push_back(std::move(m));
  }
  return monitors;
}

std::vector<MonitorEntry> parse_hyprland_monitors(std::string_view text) {
  std::vector<MonitorEntry> monitors;
  const Json list = read_list(text, "hyprctl");
  std::map<std::string, std::string> names;  // id -> name
  for (const Json& monitor : list) {
    if (monitor.is_object())
      names[std::to_string(integer_of(monitor, "id"))] = text_of(monitor, "name");
  }
  for (const Json& monitor : list) {
    if (!monitor.is_object()) continue;
    std::string mirror = text_of(monitor, "mirrorOf");
    const bool mirroring = !mirror.empty() && mirror != "none";
    if (flag_of(monitor, "disabled") && !mirroring) continue;
    MonitorEntry m;
    m.name = text_of(monitor, "name");
    m.x = integer_of(monitor, "x");
    m.y = integer_of(monitor, "y");
    m.width = integer_of(monitor, "width");
    m.height = integer_of(monitor, "height");
    if (mirroring) {
      auto source = names.find(mirror);  // the source's id
      m.mirror_of = source != names.end() && !source->second.empty() ? source->second : mirror;
    }
    monitors.push_back(std::move(m));
  }
  return monitors;
}

}  // namespace vantorix
