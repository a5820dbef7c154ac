#include "platforms/windows/command_line.h"

namespace vantorix {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> split_command_line(std::string_view line) {
  std::vector<std::string> args;
  std::size_t i = 0;
  // The program's name: no escapes, quotes only group.
  std::string name;
  if (i < line.size() && line[i] == '"') {
    ++i;
    while (i < line.size() && line[i] != '"') name += line[i++];
    if (i < line.size()) ++i;
  } else {
    while (i < line.size() && !is_blank(line[i])) name += line[i++];
  }
  args.push_back(std::move(name));
  for (;;) {
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || !is_blank(line[i]))) {
      if (line[i] == '\\') {
        std::size_t slashes = 0;
        while (i < line.size() && line[i] == '\\') ++slashes, ++i;
        if (i < line.size() && line[i] == '"') {
          arg.append(slashes / 2, '\\');
          if (slashes % 2 == 1) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(slashes, '\\');
        }
        continue;
      }
      if (line[i] == '"') {
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          arg += '"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg += line[i++];
    }
    args.push_back(std::move(arg));
  }
  return args;
}

std::optional<ProcessCommand> windows_process_command(Win32Api& api, std::uint32_t pid) {
  std::string line;
  try {
    line = api.process_command_line(pid);
  } catch (const Win32Error&) {
    return std::nullopt;  // gone, or another user's
  }
  if (line.size() > kCommandLineLimit) line.resize(kCommandLineLimit);
  ProcessCommand command;
  command.args = split_command_line(line);
  // The image the system loaded, not the command line's word for it (a copy of a browser under
  // another name, or a name given to CreateProcess that is not the file's).
  try {
    command.path = api.process_image_path(pid);
  } catch (const Win32Error&) {
    command.path = command.args.front();
  }
  return command;
}

}  // namespace vantorix
