#pragma once
#include <string_view>
#include <vector>

#include "rules/hidden_window_rule.h"

namespace vantorix {

// The JavaScript for Automation script that lists the on-screen windows whose sharing state is
// none (kept out of screen capture). It prints one JSON array; each window an object with
// CoreGraphics' own keys for what the window list says (kCGWindowNumber, kCGWindowOwnerPID,
// kCGWindowOwnerName, kCGWindowName, kCGWindowSharingState, kCGWindowLayer, kCGWindowAlpha) and
// "dock": whether the owning application shows a Dock icon. Texts are cut to 512 UTF-16 units,
// lone surrogates replaced, so that any JSON reader takes them.
extern const std::string_view kHiddenWindowScript;

// The CoreGraphics window-list keys the script reads, as Apple documents them.
extern const std::vector<std::string_view> kHiddenWindowScriptKeys;

// The windows in the script's output. Anything but a JSON array of objects with the keys above
// (names may be missing, as without the screen-recording permission) throws std::runtime_error.
std::vector<MacosWindowFacts> parse_hidden_window_script_output(std::string_view text);

// The windows hidden from capture through the script (osascript); unsupported, with one warning
// per episode, when it fails.
HiddenWindowList macos_hidden_windows();

}  // namespace vantorix
