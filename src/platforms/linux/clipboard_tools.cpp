// Clipboard access through xclip and xsel. A missing tool, a non-zero exit and a time-out all
// mean "nothing read"; a program that cannot be started for another reason is an error.
#include "platforms/linux/clipboard_tools.h"

#include <array>
#include <chrono>
#include <stdexcept>
#include <vector>

#include "core/utf8.h"
#include "platforms/process_runner.h"

namespace vantorix {
namespace {

constexpr std::chrono::seconds kClipboardTimeout{3};

constexpr std::array<std::string_view, 3> kImageTypes = {"image/png", "image/bmp", "image/jpeg"};

// The program's output when it ran to a zero exit status.
std::optional<std::string> run_for_output(const std::vector<std::string>& argv) {
  RunResult r = run_program(argv, kClipboardTimeout);
  if (r.status == RunResult::Status::failed) throw std::runtime_error(r.error);
  if (!r.ok()) return std::nullopt;
  return std::move(r.output);
}

}  // namespace

bool targets_hold_image(std::string_view targets) {
  std::string lower = to_lower(decode_utf8_lossy(targets));
  for (auto type : kImageTypes) {
    if (lower.find(type) != std::string::npos) return true;
  }
  return false;
}

std::optional<std::string> read_clipboard_text() {
  auto out = run_for_output({"xclip", "-selection", "clipboard", "-o"});
  if (!out) out = run_for_output({"xsel", "--clipboard", "--output"});
  if (!out) return std::nullopt;
  return decode_utf8_lossy(*out);
}

bool clipboard_has_image() {
  auto out = run_for_output({"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"});
  return out && targets_hold_image(*out);
}

std::optional<std::string> read_clipboard_png() {
  return run_for_output({"xclip", "-selection", "clipboard", "-t", "image/png", "-o"});
}

}  // namespace vantorix
