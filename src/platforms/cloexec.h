#pragma once

namespace vantorix {

// Descriptors that no program started meanwhile by another thread inherits, and writes to a
// peer that has gone that fail with EPIPE instead of raising SIGPIPE. Linux makes them so in
// one call; macOS has no such flags and spawns with only the descriptors asked for instead.

// A pipe whose two ends close on exec. 0, or the error number.
int cloexec_pipe(int fds[2]);

// A connected pair of local stream sockets that close on exec. 0, or the error number.
int cloexec_socket_pair(int fds[2]);

// The flags send() needs so that a gone peer gives EPIPE rather than SIGPIPE (none where the
// socket itself was told so).
extern const int kSendNoSigpipe;

// posix_spawn flags that leave the child only the descriptors its file actions name (none where
// close-on-exec already does that).
extern const short kSpawnOnlyNamedDescriptors;

}  // namespace vantorix
