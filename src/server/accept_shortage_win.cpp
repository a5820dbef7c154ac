// Winsock names its own errors for a process or system out of sockets or buffer space.
#include <winsock2.h>

#include "server/accept_backoff.h"

namespace vantorix {

bool AcceptBackoff::is_shortage(int err) { return err == WSAEMFILE || err == WSAENOBUFS; }

}  // namespace vantorix
