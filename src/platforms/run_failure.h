#pragma once
#include <string>

#include "platforms/process_runner.h"

namespace vantorix {

// Why a program's run gave nothing to read, for warning lines ("xrandr not found", "swaymsg
// exited with status 1"); "" when it ran to a zero exit status.
std::string run_failure(const std::string& program, const RunResult& r);

}  // namespace vantorix
