// The socket layer's promises on POSIX: what the server's sockets carry into child processes, that
// a send to a closed peer never raises SIGPIPE, that a restart rebinds past closing connections,
// and that Ctrl+C wakes the loop once.
#include "server/socket_api.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "server/socket_listener.h"

namespace vantorix {
namespace {

using namespace std::chrono_literals;

// A listener on a free loopback port, closed when it goes.
struct Listener {
  SocketHandle s = kNoSocket;
  int port = 0;
  explicit Listener(int wanted_port = 0) {
    int err = 0;
    s = open_stream_socket(err);
    if (s == kNoSocket) return;
    bind_error = bind_listener(s, "127.0.0.1", wanted_port);
    if (bind_error == 0) bind_error = start_listening(s);
    if (bind_error == 0) port = local_port(s);
  }
  ~Listener() {
    if (s != kNoSocket) close_socket(s);
  }
  int bind_error = 0;
};

// A client connected to the listener and the server's end of that connection.
struct Connection {
  SocketHandle client = kNoSocket;
  SocketHandle server = kNoSocket;
  explicit Connection(const Listener& l) {
    int err = 0;
    client = open_stream_socket(err);
    err = connect_loopback_start(client, l.port);
    if (err != 0 && !connect_in_progress(err)) return;
    wait_socket(client, SocketDirection::write, 10s, err);
    pollfd p{l.s, POLLIN, 0};
    ::poll(&p, 1, 10000);
    server = accept_connection(l.s, err);
  }
  ~Connection() {
    if (client != kNoSocket) close_socket(client);
    if (server != kNoSocket) close_socket(server);
  }
};

bool close_on_exec(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }
bool non_blocking(int fd) { return (::fcntl(fd, F_GETFL) & O_NONBLOCK) != 0; }

TEST(SocketApi, SocketsStayOutOfChildProcessesAndBlockOnlyWhereTheTimedSocketNeedsNoWait) {
  Listener l;
  ASSERT_NE(l.s, kNoSocket);
  ASSERT_EQ(l.bind_error, 0);
  Connection c(l);
  ASSERT_NE(c.server, kNoSocket);
  struct Case {
    const char* what;
    SocketHandle s;
    bool non_blocking;
  };
  // Accepted sockets are blocking, as Linux's accept gives them: every read and write passes
  // "don't wait" itself. A listener and a connecting socket must never block.
  const Case cases[] = {{"listener", l.s, true},
                        {"connecting socket", c.client, true},
                        {"accepted socket", c.server, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_TRUE(close_on_exec(k.s));
    EXPECT_EQ(non_blocking(k.s), k.non_blocking);
  }
}

TEST(SocketApi, ASendToAClosedPeerFailsWithoutASignal) {
  // SIGPIPE at its default would end this test program.
  struct sigaction saved {};
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(SIGPIPE, &dfl, &saved);
  Listener l;
  Connection c(l);
  ASSERT_NE(c.server, kNoSocket);
  close_socket(c.client);
  c.client = kNoSocket;
  const std::string chunk(64 * 1024, 'x');
  int err = 0;
  std::ptrdiff_t n = 0;
  // The first send may still be taken in before the peer's reset comes back.
  for (int i = 0; i < 100 && n >= 0; ++i) {
    n = send_some(c.server, chunk.data(), chunk.size(), err);
    if (n >= 0) std::this_thread::sleep_for(10ms);
  }
  ::sigaction(SIGPIPE, &saved, nullptr);
  EXPECT_EQ(n, -1);
  EXPECT_TRUE(err == EPIPE || err == ECONNRESET) << os_error_text(err);
}

TEST(SocketApi, ARestartBindsThePortWhileServedConnectionsAreStillClosing) {
  int port = 0;
  {
    Listener first;
    ASSERT_EQ(first.bind_error, 0);
    port = first.port;
    // The server closes first, as after every reply: its end waits in TIME_WAIT.
    Connection c(first);
    ASSERT_NE(c.server, kNoSocket);
    shutdown_socket(c.server, SocketSide::send);
    close_socket(c.server);
    c.server = kNoSocket;
    char b;
    int err = 0;
    wait_socket(c.client, SocketDirection::read, 10s, err);
    EXPECT_EQ(receive_some(c.client, &b, 1, err), 0);  // the server's end of file
  }
  Listener second(port);
  EXPECT_EQ(second.bind_error, 0) << os_error_text(second.bind_error);
}

TEST(SocketApi, CtrlCWakesTheLoopOnceAndNoMoreAfterItIsTaken) {
  Listener l;
  ASSERT_EQ(l.bind_error, 0);
  catch_interrupt();
  ::raise(SIGINT);
  int err = 0;
  ListenerEvent first = wait_for_connection(l.s, 10s, err);
  ListenerEvent second = wait_for_connection(l.s, 0ms, err);
  ::raise(SIGINT);
  bool paused_interrupted = interrupted_within(10s);
  bool paused_again = interrupted_within(0ms);
  release_interrupt();
  EXPECT_EQ(first, ListenerEvent::interrupted);
  EXPECT_EQ(second, ListenerEvent::nothing);
  EXPECT_TRUE(paused_interrupted);
  EXPECT_FALSE(paused_again);
}

}  // namespace
}  // namespace vantorix
