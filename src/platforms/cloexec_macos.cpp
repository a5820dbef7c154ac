#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platforms/cloexec.h"

namespace vantorix {
namespace {

// Between the call that makes a descriptor and this one, a spawn on another thread could still
// inherit it; kSpawnOnlyNamedDescriptors closes that gap for the agent's own spawns.
int close_on_exec(const int fds[2]) {
  for (int i = 0; i < 2; ++i) {
    if (::fcntl(fds[i], F_SETFD, FD_CLOEXEC) != 0) {
      const int err = errno;
      ::close(fds[0]);
      ::close(fds[1]);
      return err;
    }
  }
  return 0;
}

}  // namespace

int cloexec_pipe(int fds[2]) {
  if (::pipe(fds) != 0) return errno;
  return close_on_exec(fds);
}

int cloexec_socket_pair(int fds[2]) {
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return errno;
  const int err = close_on_exec(fds);
  if (err != 0) return err;
#ifdef SO_NOSIGPIPE
  // macOS has no MSG_NOSIGNAL: the socket itself is told not to raise SIGPIPE.
  const int on = 1;
  for (int i = 0; i < 2; ++i) ::setsockopt(fds[i], SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
  return 0;
}

const int kSendNoSigpipe = 0;

#ifdef POSIX_SPAWN_CLOEXEC_DEFAULT
const short kSpawnOnlyNamedDescriptors = POSIX_SPAWN_CLOEXEC_DEFAULT;
#else
const short kSpawnOnlyNamedDescriptors = 0;
#endif

}  // namespace vantorix
