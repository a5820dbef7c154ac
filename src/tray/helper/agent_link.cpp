// The helper's log(): every entry goes to the agent, which owns the console and the log file.
#include "tray/helper/agent_link.h"

#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <mutex>
#include <string>

#include "core/logger.h"
#include "tray/tray_channel.h"

namespace vantorix {

bool agent_link_present() {
  struct stat st {};
  return ::fstat(kAgentFd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool send_to_agent(std::string_view word, std::string_view argument) {
  static std::mutex lock;
  const std::string line = encode_tray_message(word, argument);
  std::lock_guard<std::mutex> guard(lock);
  std::size_t done = 0;
  while (done < line.size()) {
    // SIGPIPE is ignored in this process: a gone agent gives EPIPE.
    const ssize_t n = ::send(kAgentFd, line.data() + done, line.size() - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void log(std::string_view message) { send_to_agent(tray_message::kLog, message); }

}  // namespace vantorix
