#include "platforms/macos/display_script.h"

#include <stdexcept>
#include <string>

#include "core/words.h"
#include "platforms/tool_text.h"

namespace vantorix {

// NSScreen gives the names people know (macOS 10.15 and later); CoreGraphics gives the rest.
// CGDisplayBounds is in points with a top-left origin, as on the other systems. A display that
// hardware mirroring joins to another is not active, so the online list is read as well and
// kept only for the members of a mirror set.
const std::string_view kDisplayScript = R"(ObjC.import('AppKit');
ObjC.import('CoreGraphics');
function clean(text) { return String(text).replace(/[\t\r\n]/g, ' '); }
function idList(online) {
  var ids = Ref(), count = Ref();
  var failed = online ? $.CGGetOnlineDisplayList(32, ids, count)
                      : $.CGGetActiveDisplayList(32, ids, count);
  if (failed) return [];
  var out = [];
  for (var i = 0; i < count[0]; i++) out.push(Number(ids[i]));
  return out;
}
function run() {
  var names = {};
  var screens = $.NSScreen.screens;
  for (var i = 0; i < screens.count; i++) {
    var screen = screens.objectAtIndex(i);
    var number = screen.deviceDescription.objectForKey('NSScreenNumber');
    if (number.isNil()) continue;
    var name = screen.respondsToSelector('localizedName') ? screen.localizedName.js : '';
    names[Number(number.unsignedIntValue)] = name;
  }
  var ids = idList(false);
  idList(true).forEach(function (id) {
    if (ids.indexOf(id) < 0 && $.CGDisplayIsInMirrorSet(id)) ids.push(id);
  });
  function nameOf(id) { return clean(names[id] || ('Display ' + id)); }
  var main = Number($.CGMainDisplayID());
  var lines = [];
  ids.forEach(function (id) {
    var b = $.CGDisplayBounds(id);
    var source = Number($.CGDisplayMirrorsDisplay(id));
    lines.push([nameOf(id), Math.round(b.origin.x), Math.round(b.origin.y),
                Math.round(b.size.width), Math.round(b.size.height), id === main ? 1 : 0,
                source ? nameOf(source) : ''].join('\t'));
  });
  return lines.join('\n');
})";

namespace {

std::int64_t number_field(std::string_view field, std::string_view line) {
  bool negative = !field.empty() && field.front() == '-';
  if (negative) field.remove_prefix(1);
  auto value = parse_decimal(field);
  if (!value)
    throw std::runtime_error("osascript printed an unreadable display line: " + std::string(line));
  return negative ? -*value : *value;
}

}  // namespace

std::vector<MonitorEntry> parse_display_script_output(std::string_view text) {
  std::vector<MonitorEntry> monitors;
  while (!text.empty()) {
    std::string_view line = take_line(text);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (trim_space(line).empty()) continue;

    std::vector<std::string_view> fields;
    std::string_view rest = line;
    for (;;) {
      std::size_t tab = rest.find('\t');
      fields.push_back(rest.substr(0, tab));
      if (tab == std::string_view::npos) break;
      rest = rest.substr(tab + 1);
    }
    if (fields.size() != 7 || trim_space(fields[0]).empty() ||
        (fields[5] != "0" && fields[5] != "1")) {
      throw std::runtime_error("osascript printed an unreadable display line: " +
                               std::string(line));
    }
    MonitorEntry m;
    m.name = std::string(trim_space(fields[0]));
    m.x = number_field(fields[1], line);
    m.y = number_field(fields[2], line);
    m.width = number_field(fields[3], line);
    m.height = number_field(fields[4], line);
    m.primary = fields[5] == "1";
    m.mirror_of = std::string(trim_space(fields[6]));
    monitors.push_back(std::move(m));
  }
  return monitors;
}

}  // namespace vantorix
