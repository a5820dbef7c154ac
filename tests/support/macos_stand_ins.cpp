#include "support/macos_stand_ins.h"

#include <fstream>

namespace vantorix::testing_support {

MacosStandIns::MacosStandIns(FakePrograms& programs) : programs_(programs) {
  for (const char* tool : {"cat", "cp", "rm", "mkdir", "sleep"}) programs_.link_real(tool);
  const std::string d = "'" + programs_.dir().string() + "'";
  programs_.add_script("osascript", "d=" + d + R"sh(
for script; do :; done
case "$script" in
  *'CGWindowListCopyWindowInfo'*) what=hidden ;;
  *'NSScreen'*) what=displays ;;
  *'tell application "System Events"'*) what=windows ;;
  *'the clipboard info'*) what=presence ;;
  *'path to temporary items folder'*) what=image ;;
  *) echo "unknown script" >&2; exit 2 ;;
esac
echo "$what" >> "$d/osascript.calls"
# Without "-l JavaScript" the real program reads the JavaScript scripts as AppleScript and fails.
if { [ "$what" = displays ] || [ "$what" = hidden ]; } && [ "$1 $2" != "-l JavaScript" ]; then
  echo "syntax error: A identifier can't go after this identifier. (-2740)" >&2; exit 1
fi
[ -f "$d/$what.hang" ] && exec sleep 60
if [ "$what" = image ] && [ -f "$d/image.part1" ]; then
  mkdir -p "$d/TemporaryItems"
  cat "$d/image.part1" > "$d/TemporaryItems/vantorix_clip.png"
  sleep 0.3
  cat "$d/image.part2" >> "$d/TemporaryItems/vantorix_clip.png"
  echo "$d/TemporaryItems/vantorix_clip.png"
  exit 0
fi
if [ "$what" = image ] && [ -f "$d/clipboard.png" ]; then
  mkdir -p "$d/TemporaryItems"
  cp "$d/clipboard.png" "$d/TemporaryItems/vantorix_clip.png"
  [ -f "$d/image.vanish" ] && rm "$d/TemporaryItems/vantorix_clip.png"
  echo "$d/TemporaryItems/vantorix_clip.png"
  exit 0
fi
[ -f "$d/$what.out" ] && cat "$d/$what.out"
[ -f "$d/$what.status" ] && exit "$(cat "$d/$what.status")"
exit 0
)sh");
  // The real hidden-window script prints an empty list where no window hides from capture.
  put("hidden.out", "[]");
  // Only `sysctl -n NAME`; a name without a value set is unknown, as the real one says.
  programs_.add_script("sysctl", "d=" + d + R"sh(
[ "$1" = -n ] || { echo "sysctl stand-in: only -n NAME" >&2; exit 2; }
echo "$2" >> "$d/sysctl.calls"
[ -f "$d/sysctl.$2.out" ] || { echo "sysctl: unknown oid '$2'" >&2; exit 1; }
cat "$d/sysctl.$2.out"
exit 0
)sh");
  programs_.add_script("pbpaste", "d=" + d + R"sh(
[ -f "$d/pbpaste.hang" ] && exec sleep 60
[ -f "$d/pbpaste.out" ] && cat "$d/pbpaste.out"
[ -f "$d/pbpaste.status" ] && exit "$(cat "$d/pbpaste.status")"
exit 0
)sh");
  programs_.add_script("defaults", "d=" + d + R"sh(
[ -f "$d/defaults.hang" ] && exec sleep 60
echo "$*" >> "$d/defaults.calls"
[ -f "$d/defaults.status" ] && exit "$(cat "$d/defaults.status")"
exit 0
)sh");
}

void MacosStandIns::put(const std::string& name, const std::string& text) {
  std::ofstream(programs_.file(name), std::ios::binary | std::ios::trunc) << text;
}

void MacosStandIns::set_windows(const std::string& printed, int status) {
  put("windows.out", printed);
  put("windows.status", std::to_string(status));
}

void MacosStandIns::set_hidden_windows(const std::string& printed, int status) {
  put("hidden.out", printed);
  put("hidden.status", std::to_string(status));
}

void MacosStandIns::set_displays(const std::string& printed, int status) {
  put("displays.out", printed);
  put("displays.status", std::to_string(status));
}

void MacosStandIns::set_sysctl(const std::string& name, const std::string& value) {
  put("sysctl." + name + ".out", value + "\n");
}

void MacosStandIns::set_presence(const std::string& printed) { put("presence.out", printed); }

void MacosStandIns::set_clipboard_png(const std::string& bytes) { put("clipboard.png", bytes); }

void MacosStandIns::set_image_output(const std::string& printed) {
  std::filesystem::remove(programs_.file("clipboard.png"));
  put("image.out", printed);
}

void MacosStandIns::set_slowly_written_png(const std::string& first, const std::string& rest) {
  put("image.part1", first);
  put("image.part2", rest);
}

void MacosStandIns::make_image_file_vanish() { put("image.vanish", ""); }

void MacosStandIns::set_clipboard_text(const std::string& text, int status) {
  put("pbpaste.out", text);
  put("pbpaste.status", std::to_string(status));
}

void MacosStandIns::set_defaults_status(int status) {
  put("defaults.status", std::to_string(status));
}

void MacosStandIns::make_hang(const std::string& what) { put(what + ".hang", ""); }

std::string MacosStandIns::osascript_calls() const {
  return read_text_file(programs_.file("osascript.calls"));
}

std::string MacosStandIns::defaults_calls() const {
  return read_text_file(programs_.file("defaults.calls"));
}

std::filesystem::path MacosStandIns::temporary_image() const {
  return programs_.file("TemporaryItems") / "vantorix_clip.png";
}

std::string one_pixel_png(unsigned char red) {
  // Signature, IHDR (1x1, 8-bit RGB), IDAT, IEND; the CRCs are not checked by anything here,
  // but the pixel's red byte makes two images differ.
  std::string png("\x89PNG\r\n\x1a\n", 8);
  png += std::string("\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0\x90\x77\x53\xde", 25);
  png += std::string("\0\0\0\x0cIDAT\x08\xd7\x63", 11);
  png += static_cast<char>(red);
  png += std::string("\0\0\0\x02\0\x01\xe2\x21\xbc\x33", 10);
  png += std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  return png;
}

}  // namespace vantorix::testing_support
