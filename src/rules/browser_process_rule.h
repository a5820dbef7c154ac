#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/browser_processes.h"

namespace vantorix {

// One running process as the browser checks see it.
struct SeenProcess {
  std::int64_t pid = 0;
  std::string name;               // as the listing names it
  std::string path;               // the executable's real path; "" when unknown
  std::vector<std::string> args;  // argv; empty when unknown
};

// A browser's main process among the running ones, and why it counts as one.
struct RecognisedBrowser {
  std::int64_t pid = 0;
  std::string browser;  // the real name: the table's, or "Chromium" for an unnamed Chromium
  bool firefox = false;
  std::string by;  // "name", "path" or "switches"
};

// The browsers' main processes among `processes`, in listing order. A process is a browser when
// the table names its process name or its executable's real file name (a symlink or a copy under
// another name keeps the real file's name on Linux and macOS), or, for the Chromium family, when
// it passes --user-data-dir and a helper started with --type= shares its executable or that
// folder (an Electron program's main process passes no --user-data-dir). Helpers themselves
// (--type=, -contentproc) are never main processes.
std::vector<RecognisedBrowser> recognise_browsers(std::span<const SeenProcess> processes,
                                                  std::span<const BrowserProcessRow> rows,
                                                  bool windows);

// The value of a command-line switch (`--name=value`, `-name=value`, and `--name value` /
// `-name value` when `separate` is true), up to a bare `--`; the last one given wins. "" when
// absent.
std::string switch_value(const std::vector<std::string>& args, std::string_view name, bool separate,
                         bool windows);

// The folders of --load-extension (a comma-separated list), in order.
std::vector<std::string> load_extension_dirs(const std::vector<std::string>& args, bool windows);

}  // namespace vantorix
