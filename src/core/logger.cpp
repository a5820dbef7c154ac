#include "core/logger.h"

#include <cstdio>
#include <fstream>
#include <string>

#include "core/data_dir.h"
#include "core/target_system.h"
#include "core/timestamps.h"

namespace vantorix {
namespace {

constexpr std::string_view kFileNewline = kTextFileNewline;

std::string with_file_newlines(const std::string& entry) {
  if (kFileNewline == "\n") return entry + "\n";
  std::string out;
  for (char c : entry) {
    if (c == '\n') {
      out += kFileNewline;
    } else {
      out += c;
    }
  }
  out += kFileNewline;
  return out;
}

}  // namespace

SafeLogger::SafeLogger(std::optional<std::filesystem::path> log_file)
    : log_file_(std::move(log_file)) {}

void SafeLogger::log(std::string_view message) {
  std::lock_guard<std::mutex> guard(lock_);
  write_entry(message);
}

void SafeLogger::log_together(std::initializer_list<std::string_view> messages) {
  std::lock_guard<std::mutex> guard(lock_);
  for (std::string_view message : messages) write_entry(message);
}

void SafeLogger::write_entry(std::string_view message) {
  std::string entry = "[" + log_time_now() + "] ";
  entry.append(message);
  try {
    std::string line = entry + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  } catch (...) {
  }
  if (!log_file_) return;
  try {
    // A path opens as UTF-16 on Windows, so a folder with any name works.
    std::ofstream f(*log_file_, std::ios::binary | std::ios::app);
    if (!f) return;
    f << with_file_newlines(entry);
  } catch (...) {
  }
}

SafeLogger& logger() {
  static SafeLogger* instance = [] {
    std::optional<std::filesystem::path> file;
    if (auto dir = data_dir()) file = *dir / "vantorix_agent.log";
    return new SafeLogger(std::move(file));
  }();
  return *instance;
}

void log(std::string_view message) {
  try {
    logger().log(message);
  } catch (...) {
  }
}

void log_together(std::initializer_list<std::string_view> messages) {
  try {
    logger().log_together(messages);
  } catch (...) {
  }
}

}  // namespace vantorix
