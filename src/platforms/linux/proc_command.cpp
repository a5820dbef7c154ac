// A process's command line from the process file system.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "core/exe_path.h"
#include "platforms/process_command.h"

namespace vantorix {
namespace {

std::optional<std::string> read_bounded(const std::string& path, std::size_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string data;
  char buf[8192];
  while (data.size() < limit) {
    ssize_t n = ::read(fd, buf, std::min(sizeof buf, limit - data.size()));
    if (n > 0) {
      data.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    break;
  }
  ::close(fd);
  return data;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end > start || separator == '\0') parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

std::optional<ProcessCommand> process_command_of(std::int64_t pid) {
  if (pid <= 0) return std::nullopt;
  const std::string dir = "/proc/" + std::to_string(pid);
  auto cmdline = read_bounded(dir + "/cmdline", kCommandLineLimit);
  if (!cmdline || cmdline->empty()) return std::nullopt;
  ProcessCommand command;
  command.args = split(*cmdline, '\0');
  // Chromium's child processes rewrite their argument area as one space-separated text.
  if (command.args.size() == 1 && command.args[0].find(" --") != std::string::npos) {
    command.args = split(command.args[0], ' ');
  }
  std::vector<char> buf(4096);
  ssize_t n = ::readlink((dir + "/exe").c_str(), buf.data(), buf.size());
  if (n > 0 && static_cast<std::size_t>(n) < buf.size()) {
    command.path = without_deleted_suffix(std::string(buf.data(), static_cast<std::size_t>(n)));
  } else if (!command.args.empty()) {
    command.path = command.args[0];  // another user's process: only its own word for it
  }
  return command;
}

}  // namespace vantorix
