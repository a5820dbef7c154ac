#include <winsock2.h>

#include "server/socket_drop.h"

namespace vantorix {

void drop_socket(int fd) { ::shutdown(static_cast<SOCKET>(fd), SD_BOTH); }

}  // namespace vantorix
