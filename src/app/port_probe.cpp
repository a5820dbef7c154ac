#include <chrono>

#include "app/startup.h"
#include "server/timed_socket.h"

namespace vantorix {

bool is_port_in_use(int port) {
  try {
    TimedSocket sock = TimedSocket::connect_loopback(port, std::chrono::seconds(1));
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace vantorix
