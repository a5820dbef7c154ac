#include "platforms/linux/desktop_entry.h"

namespace vantorix {
namespace {

// Characters that oblige an Exec argument to be quoted.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
// Characters that take a backslash inside a quoted Exec argument.
constexpr std::string_view kQuotedEscapes = "\"`$\\";

}  // namespace

std::string exec_argument(std::string_view program) {
  const bool quote = program.find_first_of(kReserved) != std::string_view::npos;
  // First the argument as the Exec value's parser must see it...
  std::string arg;
  if (quote) arg += '"';
  for (char c : program) {
    if (quote && kQuotedEscapes.find(c) != std::string_view::npos) arg += '\\';
    if (c == '%') arg += '%';
    arg += c;
  }
  if (quote) arg += '"';
  // ...then the string value's own escaping, which readers undo first.
  std::string value;
  for (char c : arg) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

std::optional<std::string> unsafe_entry_text(std::string_view text, std::string_view what) {
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      return std::string(what) + " holds a control character";
    }
  }
  return std::nullopt;
}

std::string desktop_entry_text(std::string_view exe_path, std::string_view protocol) {
  std::string text;
  text += "[Desktop Entry]\n";
  text += "Name=Vantorix Agent\n";
  text += "Comment=Exam Integrity Monitor\n";
  text += "Exec=" + exec_argument(exe_path) + " %u\n";
  text += "Terminal=false\n";
  text += "Type=Application\n";
  text += "MimeType=x-scheme-handler/" + std::string(protocol) + ";\n";
  text += "Icon=vantorix-agent\n";
  text += "Categories=Education;Utility;\n";
  text += "StartupNotify=false\n";
  return text;
}

}  // namespace vantorix
