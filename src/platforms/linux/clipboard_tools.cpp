// Clipboard access through wl-paste, xclip and xsel. A missing tool, a non-zero exit and a time-out
// all mean "nothing read"; a program that cannot be started for another reason is an error.
#include "platforms/linux/clipboard_tools.h"

#include <array>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/utf8.h"
#include "platforms/process_runner.h"

namespace vantorix {
namespace {

constexpr std::chrono::seconds kClipboardTimeout{3};

// The most a clipboard tool may send; beyond it the read is an error, as for any program.
constexpr std::size_t kMaxClipboardBytes = std::size_t{64} << 20;

using Argv = std::vector<std::string>;

const Argv kWlText = {"wl-paste", "--no-newline", "--type", "text"};
const Argv kXclipText = {"xclip", "-selection", "clipboard", "-o"};
const Argv kXselText = {"xsel", "--clipboard", "--output"};
const Argv kWlTypes = {"wl-paste", "--list-types"};
const Argv kXclipTargets = {"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"};
const Argv kWlPng = {"wl-paste", "--type", "image/png"};
const Argv kXclipPng = {"xclip", "-selection", "clipboard", "-t", "image/png", "-o"};

// The tools to try in order: wl-paste's command only in a Wayland session.
std::vector<const Argv*> tools(bool wayland, const Argv& wl, std::vector<const Argv*> x11) {
  if (wayland) x11.insert(x11.begin(), &wl);
  return x11;
}

constexpr std::array<std::string_view, 3> kImageTypes = {"image/png", "image/bmp", "image/jpeg"};

// The program's output when it ran to a zero exit status.
std::optional<std::string> run_for_output(const std::vector<std::string>& argv) {
  RunResult r = run_program(argv, kClipboardTimeout, kMaxClipboardBytes);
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

namespace {

// One tool's text, decoded piece by piece; true when it ran to a zero exit status.
bool stream_text_from(const std::vector<std::string>& argv,
                      const std::function<void(std::string_view)>& piece) {
  Utf8StreamDecoder decoder;
  std::string decoded;
  std::size_t received = 0;
  RunResult r = run_program_streaming(argv, kClipboardTimeout, [&](std::string_view bytes) {
    received += bytes.size();
    if (received > kMaxClipboardBytes) return false;
    decoder.feed(bytes, decoded);
    piece(decoded);
    return true;
  });
  if (received > kMaxClipboardBytes) {
    throw std::runtime_error("output of '" + command_text(argv) + "' is larger than " +
                             std::to_string(kMaxClipboardBytes) + " bytes");
  }
  if (r.status == RunResult::Status::failed) throw std::runtime_error(r.error);
  if (!r.ok()) return false;
  decoder.finish(decoded);
  piece(decoded);
  return true;
}

}  // namespace

bool stream_clipboard_text(bool wayland, const std::function<void()>& restart,
                           const std::function<void(std::string_view)>& piece) {
  for (const Argv* argv : tools(wayland, kWlText, {&kXclipText, &kXselText})) {
    restart();
    if (stream_text_from(*argv, piece)) return true;
  }
  return false;
}

std::optional<std::string> read_clipboard_text(bool wayland) {
  std::string text;
  if (!stream_clipboard_text(
          wayland, [&] { text.clear(); }, [&](std::string_view piece) { text.append(piece); })) {
    return std::nullopt;
  }
  return text;
}

bool clipboard_has_image(bool wayland) {
  for (const Argv* argv : tools(wayland, kWlTypes, {&kXclipTargets})) {
    if (auto out = run_for_output(*argv)) return targets_hold_image(*out);
  }
  return false;
}

std::optional<std::string> read_clipboard_png(bool wayland) {
  for (const Argv* argv : tools(wayland, kWlPng, {&kXclipPng})) {
    if (auto out = run_for_output(*argv)) return out;
  }
  return std::nullopt;
}

namespace {

std::optional<std::string> png_start_from(const Argv& argv, std::size_t limit) {
  std::string start;
  RunResult r = run_program_streaming(argv, kClipboardTimeout, [&](std::string_view bytes) {
    start.append(bytes.substr(0, limit - start.size()));
    return start.size() < limit;
  });
  if (r.status == RunResult::Status::failed) throw std::runtime_error(r.error);
  // Stopped: the tool had sent all the bytes wanted, and was ended before the rest.
  if (r.status == RunResult::Status::stopped || r.ok()) return start;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> read_clipboard_png_start(std::size_t limit, bool wayland) {
  for (const Argv* argv : tools(wayland, kWlPng, {&kXclipPng})) {
    if (auto start = png_start_from(*argv, limit)) return start;
  }
  return std::nullopt;
}

}  // namespace vantorix
