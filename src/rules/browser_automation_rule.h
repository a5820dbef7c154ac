#pragma once
#include <string>
#include <vector>

namespace vantorix {

// The switches on a browser's command line that open it to another program's control: Chromium's
// `--remote-debugging-port`, `--remote-debugging-pipe`, `--enable-automation`, `--headless` and
// `--load-extension`;
// Firefox's `--marionette` and `--remote-debugging-port`. Each is returned as written (with its
// value, cut to a sane length). Switches count with one or two dashes (and, on Windows, a slash),
// as the browsers read them, up to a bare `--`. A child process (Chromium's `--type=`, Firefox's
// `-contentproc`) gives none: its main process is the one reported.
std::vector<std::string> automation_evidence(const std::vector<std::string>& args, bool firefox,
                                             bool windows);

// Whether a browser process is one of a browser's helpers rather than its main process.
bool is_browser_child_process(const std::vector<std::string>& args, bool firefox, bool windows);

}  // namespace vantorix
