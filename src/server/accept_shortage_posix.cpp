#include <cerrno>

#include "server/accept_backoff.h"

namespace vantorix {

bool AcceptBackoff::is_shortage(int err) {
  return err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM;
}

}  // namespace vantorix
