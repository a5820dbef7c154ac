#pragma once
#include <chrono>
#include <filesystem>
#include <string>

#include "platforms/linux/dbus_bus.h"

namespace vantorix {

// What KWin sent back for one run of a script.
struct KwinReply {
  std::string text;        // the first answer's JSON text (bounded: kMaxKwinReplyBytes)
  int answers = 0;         // how many answers came; more than one is a misbehaving KWin
  bool too_large = false;  // the first answer was larger than the bound and was not kept
};

// Loads `script_file` into KWin (org.kde.KWin /Scripting) under `plugin`, runs it, waits at most
// `wait` for its answer to this connection's reply method, and unloads it again by its name
// whatever happened (also when a call fails, times out or no answer comes; after a refused load
// nothing is unloaded, since the name may be another's). Only answers sent by KWin's own
// connection count. Throws DbusError when KWin cannot be reached or refuses the script, and
// std::runtime_error when no answer came in time.
KwinReply run_kwin_script(DbusBus& bus, const std::filesystem::path& script_file,
                          const std::string& plugin, std::chrono::milliseconds wait);

// Whether KWin has a script of that name loaded (tests check that none is left behind).
bool kwin_script_loaded(DbusBus& bus, const std::string& plugin);

}  // namespace vantorix
