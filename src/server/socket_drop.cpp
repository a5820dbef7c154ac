#include "server/socket_drop.h"

#include "server/socket_api.h"

namespace vantorix {

void drop_socket(int fd) { shutdown_socket(fd, SocketSide::both); }

}  // namespace vantorix
