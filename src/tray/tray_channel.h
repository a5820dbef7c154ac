#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vantorix {

// The words the agent and its tray helper exchange over their socket, one message per line.
namespace tray_message {
// Helper to agent.
inline constexpr std::string_view kAvailable = "available";      // a tray host is there
inline constexpr std::string_view kUnavailable = "unavailable";  // no tray host: the helper ends
inline constexpr std::string_view kShown = "shown";              // the icon exists; updates count
inline constexpr std::string_view kLog = "log";                  // argument: one log entry
inline constexpr std::string_view kStatus = "status";            // the menu's Status was chosen
inline constexpr std::string_view kQuit = "quit";                // the menu's Quit was chosen
// Agent to helper.
inline constexpr std::string_view kClean = "clean";    // show the green shield
inline constexpr std::string_view kIssues = "issues";  // show the red shield
inline constexpr std::string_view kStop = "stop";      // remove the icon and end
}  // namespace tray_message

struct TrayMessage {
  std::string word;
  std::string argument;
};

// One message as a line: the word, then a space and the argument when there is one. Line
// breaks and backslashes in the argument are escaped, so a log entry of several lines stays
// one message.
std::string encode_tray_message(std::string_view word, std::string_view argument = {});

// Collects bytes as they arrive and hands out whole messages in order.
class TrayMessageReader {
 public:
  void feed(std::string_view bytes) { pending_.append(bytes); }
  std::optional<TrayMessage> next();

 private:
  std::string pending_;
};

}  // namespace vantorix
