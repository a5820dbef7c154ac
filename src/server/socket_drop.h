#pragma once

namespace vantorix {

// Shuts a connection's socket down both ways without closing it, so that a read blocked on it
// on another thread returns at once; that thread still closes the descriptor.
void drop_socket(int fd);

}  // namespace vantorix
