#include "platforms/macos/hidden_window_script.h"

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>

#include "core/json_text.h"
#include "core/utf8.h"
#include "platforms/environment_checks.h"
#include "platforms/process_runner.h"
#include "platforms/run_failure.h"

namespace vantorix {

// CGWindowListCopyWindowInfo with kCGWindowListOptionOnScreenOnly (1) relative to
// kCGNullWindowID (0), given as numbers: the bridge may not know a constant that is a C macro.
// Sharing state 0 is kCGWindowSharingNone. The Dock shows applications whose activation policy
// is regular (0); a process that is no application has none.
const std::string_view kHiddenWindowScript = R"(ObjC.import('CoreGraphics');
ObjC.import('AppKit');
function text(value) {
  var s = (value === undefined || value === null) ? '' : String(value);
  if (s.length > 512) s = s.slice(0, 512);
  var out = '';
  for (var i = 0; i < s.length; i++) {
    var c = s.charCodeAt(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.length) {
      var d = s.charCodeAt(i + 1);
      if (d >= 0xDC00 && d <= 0xDFFF) { out += s.charAt(i) + s.charAt(i + 1); i++; continue; }
    }
    out += (c >= 0xD800 && c <= 0xDFFF) ? '\uFFFD' : s.charAt(i);
  }
  return out;
}
function number(value, otherwise) {
  var n = Number(value);
  return isFinite(n) ? n : otherwise;
}
function inDock(pid, cache) {
  if (!(pid in cache)) {
    var app = $.NSRunningApplication.runningApplicationWithProcessIdentifier(pid);
    cache[pid] = !app.isNil() && Number(app.activationPolicy) === 0;
  }
  return cache[pid];
}
function run() {
  var list = ObjC.deepUnwrap(ObjC.castRefToObject($.CGWindowListCopyWindowInfo(1, 0))) || [];
  var dock = {};
  var out = [];
  list.forEach(function (w) {
    if (number(w.kCGWindowSharingState, 1) !== 0) return;
    var pid = number(w.kCGWindowOwnerPID, 0);
    out.push({kCGWindowNumber: number(w.kCGWindowNumber, 0),
              kCGWindowOwnerPID: pid,
              kCGWindowOwnerName: text(w.kCGWindowOwnerName),
              kCGWindowName: text(w.kCGWindowName),
              kCGWindowSharingState: 0,
              kCGWindowLayer: number(w.kCGWindowLayer, 0),
              kCGWindowAlpha: number(w.kCGWindowAlpha, 1),
              dock: inDock(pid, dock)});
  });
  return JSON.stringify(out);
})";

const std::vector<std::string_view> kHiddenWindowScriptKeys = {
    "kCGWindowNumber",       "kCGWindowOwnerPID", "kCGWindowOwnerName", "kCGWindowName",
    "kCGWindowSharingState", "kCGWindowLayer",    "kCGWindowAlpha"};

namespace {

// osascript loads AppKit before the script runs, which takes a moment on a cold start.
constexpr std::chrono::seconds kScriptTimeout{5};
constexpr std::size_t kMaxOutput = 4u << 20;
constexpr int kMaxDepth = 4;

[[noreturn]] void refuse(const std::string& why) {
  throw std::runtime_error("osascript printed an unreadable window list: " + why);
}

std::int64_t whole(const Json& item, const char* key) {
  const Json& v = item.at(key);
  if (!v.is_number()) refuse(std::string(key) + " is not a number");
  const double d = v.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > 9.0e15) refuse(std::string(key) + " is out of range");
  return static_cast<std::int64_t>(d);
}

std::string text_or_empty(const Json& item, const char* key) {
  auto it = item.find(key);
  if (it == item.end() || it->is_null()) return {};
  if (!it->is_string()) refuse(std::string(key) + " is not text");
  return it->get<std::string>();
}

}  // namespace

std::vector<MacosWindowFacts> parse_hidden_window_script_output(std::string_view text) {
  Json list;
  try {
    list = parse_json(text, kMaxDepth);
  } catch (const std::exception& e) {
    refuse(e.what());
  }
  if (!list.is_array()) refuse("not a list");
  std::vector<MacosWindowFacts> windows;
  for (const Json& item : list) {
    if (!item.is_object()) refuse("an item is not an object");
    for (const char* key : {"kCGWindowNumber", "kCGWindowOwnerPID", "kCGWindowSharingState",
                            "kCGWindowLayer", "kCGWindowAlpha", "dock"}) {
      if (!item.contains(key)) refuse(std::string("no ") + key);
    }
    MacosWindowFacts w;
    w.id = whole(item, "kCGWindowNumber");
    w.pid = whole(item, "kCGWindowOwnerPID");
    w.process = text_or_empty(item, "kCGWindowOwnerName");
    w.title = text_or_empty(item, "kCGWindowName");
    w.sharing_state = static_cast<int>(whole(item, "kCGWindowSharingState"));
    w.layer = whole(item, "kCGWindowLayer");
    const Json& alpha = item.at("kCGWindowAlpha");
    if (!alpha.is_number()) refuse("kCGWindowAlpha is not a number");
    w.alpha = alpha.get<double>();
    if (!item.at("dock").is_boolean()) refuse("dock is not true or false");
    w.in_dock = item.at("dock").get<bool>();
    windows.push_back(std::move(w));
  }
  return windows;
}

HiddenWindowList macos_hidden_windows() {
  static CheckWarning warning("Hidden window");
  HiddenWindowList list;
  RunResult r =
      run_program({"osascript", "-l", "JavaScript", "-e", std::string(kHiddenWindowScript)},
                  kScriptTimeout, kMaxOutput);
  if (!r.ok()) {
    warning.failed(run_failure("osascript", r));
    return list;
  }
  try {
    for (const MacosWindowFacts& facts :
         parse_hidden_window_script_output(decode_utf8_lossy(r.output))) {
      if (auto w = judge_macos_window(facts)) list.windows.push_back(std::move(*w));
    }
  } catch (const std::exception& e) {
    warning.failed(e.what());
    list.windows.clear();
    return list;
  }
  order_hidden_windows(list.windows);
  list.supported = true;
  warning.succeeded();
  return list;
}

}  // namespace vantorix
