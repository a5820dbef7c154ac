#pragma once
#include <functional>
#include <string>
#include <vector>

namespace vantorix::testing_support {

// The messages that `action` logged (each log line without its time stamp), in order.
// Everything else written to standard output meanwhile is ignored.
std::vector<std::string> logged_messages(const std::function<void()>& action);

}  // namespace vantorix::testing_support
