#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platforms/cloexec.h"

namespace vantorix {

int cloexec_pipe(int fds[2]) { return ::pipe2(fds, O_CLOEXEC) == 0 ? 0 : errno; }

int cloexec_socket_pair(int fds[2]) {
  return ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0 ? 0 : errno;
}

const int kSendNoSigpipe = MSG_NOSIGNAL;
const short kSpawnOnlyNamedDescriptors = 0;

}  // namespace vantorix
