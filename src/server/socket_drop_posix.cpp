#include <sys/socket.h>

#include "server/socket_drop.h"

namespace vantorix {

void drop_socket(int fd) { ::shutdown(fd, SHUT_RDWR); }

}  // namespace vantorix
