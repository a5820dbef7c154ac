#include "tray/tray_channel.h"

namespace vantorix {

std::string encode_tray_message(std::string_view word, std::string_view argument) {
  std::string line(word);
  if (!argument.empty()) {
    line += ' ';
    for (char c : argument) {
      if (c == '\\') {
        line += "\\\\";
      } else if (c == '\n') {
        line += "\\n";
      } else {
        line += c;
      }
    }
  }
  line += '\n';
  return line;
}

std::optional<TrayMessage> TrayMessageReader::next() {
  const std::size_t end = pending_.find('\n');
  if (end == std::string::npos) return std::nullopt;
  std::string_view line(pending_.data(), end);
  TrayMessage message;
  const std::size_t space = line.find(' ');
  message.word = std::string(line.substr(0, space));
  if (space != std::string_view::npos) {
    std::string_view raw = line.substr(space + 1);
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\\' && i + 1 < raw.size()) {
        ++i;
        message.argument += raw[i] == 'n' ? '\n' : raw[i];
      } else {
        message.argument += raw[i];
      }
    }
  }
  pending_.erase(0, end + 1);
  return message;
}

}  // namespace vantorix
