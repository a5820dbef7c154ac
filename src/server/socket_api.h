#pragma once
#include <chrono>
#include <cstddef>
#include <string>

#include "server/socket_error.h"

// The socket calls the server and its clients make, with one meaning on every system: POSIX
// sockets on Linux and macOS (socket_calls_posix.cpp; socket_open_linux.cpp and
// socket_open_macos.cpp where the two differ), Winsock on Windows (socket_calls_win.cpp).
// Errors are returned as the system's own codes (errno, WSAGetLastError()), which
// os_error_text() and boost's system category both read.
namespace vantorix {

// A connected or listening socket: a descriptor on POSIX, a SOCKET on Windows, whose handle
// values stay below 2^24, so an int holds either.
using SocketHandle = int;
inline constexpr SocketHandle kNoSocket = -1;

// The calling thread's error of its last failed socket call.
int last_socket_error();
// The call would have had to wait (EAGAIN, WSAEWOULDBLOCK).
bool socket_would_block(int err);
// A signal broke the call off (EINTR); it is made again.
bool socket_call_interrupted(int err);
// No descriptor or buffer is left to give (the process's or the system's).
bool socket_out_of_handles(int err);
// The error for an address that is not a numeric IPv4 address.
int socket_invalid_address_error();

// A TCP socket that is non-blocking, not inherited by child processes and never raises
// SIGPIPE; kNoSocket with `err` set when none can be made.
SocketHandle open_stream_socket(int& err);
void close_socket(SocketHandle s);
enum class SocketSide { send, both };
void shutdown_socket(SocketHandle s, SocketSide side);

// Binds to host:port with the system's rules for a restarted server: on POSIX SO_REUSEADDR,
// so that connections of a previous run in TIME_WAIT do not block the port; on Windows no
// option at all (see socket_calls_win.cpp). Returns 0 or the error.
int bind_listener(SocketHandle s, const std::string& host, int port);
int start_listening(SocketHandle s);
int local_port(SocketHandle s);
// One pending connection, or kNoSocket with `err` set (socket_would_block when none is
// pending). The socket is not inherited and never raises SIGPIPE; on POSIX it is blocking, as
// Linux's accept gives it (the timed socket's calls never wait), on Windows non-blocking.
SocketHandle accept_connection(SocketHandle listener, int& err);

// Starts connecting the non-blocking socket to 127.0.0.1:port: 0 when connected at once,
// else the error (connect_in_progress when the connection is on its way).
int connect_loopback_start(SocketHandle s, int port);
bool connect_in_progress(int err);
// The socket's pending error (SO_ERROR), 0 when none.
int pending_socket_error(SocketHandle s);

enum class SocketWait { ready, timed_out, failed };
enum class SocketDirection { read, write };
// Waits up to `timeout` until a read or write can be made (or has something to report);
// `err` is set on failure. A refused connection attempt counts as failure on Windows and as
// ready on POSIX, where the pending error says so.
SocketWait wait_socket(SocketHandle s, SocketDirection direction, std::chrono::milliseconds timeout,
                       int& err);

// One read or write that never waits: the bytes moved (0 for a read: the peer's end), or -1
// with `err` set.
std::ptrdiff_t receive_some(SocketHandle s, void* data, std::size_t size, int& err);
std::ptrdiff_t send_some(SocketHandle s, const void* data, std::size_t size, int& err);

}  // namespace vantorix
