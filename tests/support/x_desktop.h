#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace vantorix::testing_support {

// Why the desktop tests cannot run here (no DISPLAY, a missing tool), or nothing.
std::optional<std::string> desktop_unavailable();

// A window titled `title` owned by a process named `program_name`: the window helper program
// `helper` copied under that name. Without `with_pid` the window carries no _NET_WM_PID.
class TestWindow {
 public:
  TestWindow(const std::filesystem::path& helper, const std::string& program_name,
             const std::string& title, bool with_pid = true);
  pid_t pid() const { return process_->pid(); }
  const std::string& title() const { return title_; }

 private:
  TempDir dir_;
  std::string title_;
  std::unique_ptr<ChildProcess> process_;
};

// The clipboard owned by an xclip that serves `data` as `type` until this object goes.
class ClipboardContent {
 public:
  ClipboardContent(const std::string& data, const std::string& type);

 private:
  TempDir dir_;
  std::unique_ptr<ChildProcess> owner_;
};

// A PNG image of the given size and colour, made with ImageMagick (nothing when it is missing).
std::optional<std::string> make_png(int width, int height, const std::string& colour);

}  // namespace vantorix::testing_support
