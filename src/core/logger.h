#pragma once
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string_view>

namespace vantorix {

// Writes every message to the console and to the log file beside the executable. The file is
// opened, appended and closed per entry, so other programs may read or remove it at any time.
class SafeLogger {
 public:
  explicit SafeLogger(std::optional<std::filesystem::path> log_file);

  // Never fails: console and file errors are swallowed.
  void log(std::string_view message);
  // Entries that belong together, with no other thread's entry between them.
  void log_together(std::initializer_list<std::string_view> messages);

  const std::optional<std::filesystem::path>& log_file() const { return log_file_; }

 private:
  void write_entry(std::string_view message);  // with lock_ held

  std::mutex lock_;
  std::optional<std::filesystem::path> log_file_;
};

// The one logger, made on first use (before anything else logs) and never destroyed.
SafeLogger& logger();

void log(std::string_view message);
void log_together(std::initializer_list<std::string_view> messages);

}  // namespace vantorix
