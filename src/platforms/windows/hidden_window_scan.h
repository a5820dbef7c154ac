#pragma once
#include "platforms/environment_checks.h"
#include "platforms/windows/win32_api.h"
#include "rules/hidden_window_rule.h"

namespace vantorix {

// The visible top-level windows, in EnumWindows order, that screen capture does not see: the
// display affinity of each, then for those hidden their extended styles, owner, title and
// process. A window that closes or whose process ends meanwhile is left out. An enumeration that
// fails keeps the windows found before it and warns once per episode through `warning`.
HiddenWindowList scan_hidden_windows(Win32Api& api, CheckWarning& warning);

}  // namespace vantorix
