#include "rules/browser_automation_rule.h"

#include <array>
#include <optional>
#include <string_view>

#include "core/ascii.h"

namespace vantorix {
namespace {

// --load-extension brings in code that no store has seen, as test drivers do.
constexpr std::array<std::string_view, 5> kChromiumSwitches{
    "remote-debugging-port", "remote-debugging-pipe", "enable-automation", "headless",
    "load-extension"};
constexpr std::array<std::string_view, 2> kFirefoxSwitches{"marionette", "remote-debugging-port"};

// A switch's evidence is cut here: the value of a port or pipe needs no more.
constexpr std::size_t kEvidenceLimit = 80;

// The switch's name (without its prefix and value), or nothing for an argument that is none.
std::optional<std::string_view> switch_name(std::string_view arg, bool windows) {
  if (arg.rfind("--", 0) == 0) {
    arg.remove_prefix(2);
  } else if (arg.rfind("-", 0) == 0 || (windows && arg.rfind("/", 0) == 0)) {
    arg.remove_prefix(1);
  } else {
    return std::nullopt;
  }
  return arg.substr(0, arg.find('='));
}

bool is_child_switch(std::string_view name, bool firefox) {
  return firefox ? ascii_iequals(name, "contentproc") : ascii_iequals(name, "type");
}

}  // namespace

bool is_browser_child_process(const std::vector<std::string>& args, bool firefox, bool windows) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--") break;
    auto name = switch_name(args[i], windows);
    if (name && is_child_switch(*name, firefox)) return true;
  }
  return false;
}

std::vector<std::string> automation_evidence(const std::vector<std::string>& args, bool firefox,
                                             bool windows) {
  std::vector<std::string> evidence;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") break;  // what follows is not switches
    auto name = switch_name(arg, windows);
    if (!name) continue;
    if (is_child_switch(*name, firefox)) return {};
    bool hit = false;
    if (firefox) {
      for (std::string_view s : kFirefoxSwitches) hit = hit || ascii_iequals(*name, s);
    } else {
      for (std::string_view s : kChromiumSwitches) hit = hit || ascii_iequals(*name, s);
    }
    // An empty --load-extension= loads nothing (Debian's chromium launcher passes one).
    if (hit && ascii_iequals(*name, "load-extension") && arg.find('=') == arg.size() - 1) continue;
    if (hit) evidence.push_back(arg.substr(0, kEvidenceLimit));
  }
  return evidence;
}

}  // namespace vantorix
