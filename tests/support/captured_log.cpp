#include "support/captured_log.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vantorix::testing_support {

std::vector<std::string> logged_messages(const std::function<void()>& action) {
  ::testing::internal::CaptureStdout();
  try {
    action();
  } catch (...) {
    ::testing::internal::GetCapturedStdout();
    throw;
  }
  std::istringstream out(::testing::internal::GetCapturedStdout());
  std::vector<std::string> messages;
  std::string line;
  while (std::getline(out, line)) {
    // "[YYYY-MM-DD HH:MM:SS] message"
    if (line.size() > 22 && line[0] == '[' && line[20] == ']' && line[21] == ' ') {
      messages.push_back(line.substr(22));
    }
  }
  return messages;
}

}  // namespace vantorix::testing_support
