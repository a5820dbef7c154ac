#include "support/x_desktop.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "platforms/process_runner.h"
#include "support/fake_programs.h"

namespace vantorix::testing_support {
namespace fs = std::filesystem;

std::optional<std::string> desktop_unavailable() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    return "DISPLAY is not set: run the desktop tests inside scripts/desktop-session";
  }
  for (const char* tool : {"wmctrl", "xdotool", "xclip", "xsel"}) {
    if (!find_on_path(tool)) return std::string(tool) + " is not installed";
  }
  return std::nullopt;
}

TestWindow::TestWindow(const fs::path& helper, const std::string& program_name,
                       const std::string& title, bool with_pid)
    : dir_("vantorix-window"), title_(title) {
  fs::path program = dir_.path() / program_name;
  fs::copy_file(helper, program);
  std::vector<std::string> argv = {program.string(), "--title", title};
  if (!with_pid) argv.push_back("--no-pid");
  process_ = std::make_unique<ChildProcess>(program, argv);
}

ClipboardContent::ClipboardContent(const std::string& data, const std::string& type)
    : dir_("vantorix-clip") {
  fs::path file = dir_.path() / "content";
  std::ofstream(file, std::ios::binary) << data;
  auto xclip = find_on_path("xclip");
  if (!xclip) throw std::runtime_error("xclip is not installed");
  // -quiet keeps xclip in the foreground, so the pid started is the owner to kill.
  owner_ = std::make_unique<ChildProcess>(
      *xclip, std::vector<std::string>{"xclip", "-quiet", "-selection", "clipboard", "-t", type,
                                       "-i", file.string()});
  const bool owned = wait_until([&] {
    RunResult r = run_program({"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"},
                              std::chrono::seconds(3));
    return r.ok() && r.output.find(type) != std::string::npos;
  });
  if (!owned) throw std::runtime_error("xclip did not take the clipboard");
}

std::optional<std::string> make_png(int width, int height, const std::string& colour) {
  TempDir dir("vantorix-png");
  fs::path file = dir.path() / "image.png";
  RunResult r =
      run_program({"convert", "-size", std::to_string(width) + "x" + std::to_string(height),
                   "xc:" + colour, file.string()},
                  std::chrono::seconds(30));
  if (!r.ok()) return std::nullopt;
  return read_text_file(file);
}

}  // namespace vantorix::testing_support
