#pragma once
#include <chrono>

#include "server/socket_api.h"

// The server loop's waits: for a connection on the listening socket or Ctrl+C, whichever comes
// first. POSIX wakes the wait through a self-pipe written by the SIGINT handler, Windows
// through an event set by the console-control handler.
namespace vantorix {

// Ctrl+C is caught only while the loop runs: start-up installs and restores the handler.
void catch_interrupt();
void release_interrupt();

enum class ListenerEvent { connection, nothing, interrupted, failed };
// Waits up to `wait` for a pending connection or Ctrl+C (which is taken: it reports once).
ListenerEvent wait_for_connection(SocketHandle listener, std::chrono::milliseconds wait, int& err);
// Waits up to `wait` for a connection alone; true when one is pending.
bool connection_within(SocketHandle listener, std::chrono::milliseconds wait);
// Waits up to `wait` for Ctrl+C alone; true (and taken) when it came.
bool interrupted_within(std::chrono::milliseconds wait);

}  // namespace vantorix
