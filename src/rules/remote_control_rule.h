#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/remote_control_finding.h"

namespace vantorix {

// A TCP connection to one of a server's listening ports.
struct ServerClient {
  int local_port = 0;
  std::string peer;                         // "address:port"
  bool loopback = false;                    // the peer is on this machine
  std::optional<std::string> peer_program;  // who holds a loopback peer's end, when found
};

// A remote-desktop server that runs on this machine.
struct RemoteServerProcess {
  std::string name;                                // executable name, as listed
  std::vector<std::string> args;                   // its arguments after the name
  bool own_user = false;                           // runs as the agent's user
  std::optional<std::string> environment_display;  // DISPLAY in its environment, when readable
  // The ports its own sockets listen on; nothing when its sockets could not be read (another
  // user's process), and then its usual ports stand in.
  std::optional<std::vector<int>> listening_ports;
  std::vector<ServerClient> clients;  // connections established to those ports
};

// What the Linux checks read about who may see this desktop.
struct RemoteFacts {
  std::optional<std::string> logind_remote;  // the session's Remote property ("yes" or "no")
  // Why the last loginctl call failed; logind_remote then holds the answer before it, if any.
  std::optional<std::string> logind_failure;
  std::optional<std::string> display;         // DISPLAY
  std::optional<std::string> ssh_connection;  // SSH_CONNECTION (or SSH_CLIENT)
  std::vector<RemoteServerProcess> servers;
};

// The names of the remote-desktop servers the checks look for.
bool is_remote_desktop_server(const std::string& name);
// Whether a server's verdict rests on its clients, so that the TCP tables must be read.
bool waits_for_client(const std::string& name);

// The verdict. A VNC server that shares an X display counts when that display is this
// desktop's, whoever runs it (a root service for :0 included); one that shares the session it
// runs in (wayvnc) when it runs as this user; an X server (Xvnc and kin) when it is this
// desktop's X server; xpra only when shadowing this display. Those that idle by default (the
// GNOME remote-desktop daemon, krfb, xrdp, krdpserver, NoMachine) count only while a client is
// connected to a port the server itself listens on. A loopback client counts too (a tunnel
// relays the desktop elsewhere) unless a known desktop viewer holds its other end: then it is
// someone at this machine looking at it. A failed loginctl call keeps its last answer and is
// said in the evidence.
RemoteControlFinding judge_remote_control(const RemoteFacts& facts);

// One row of a /proc/net/tcp or tcp6 table.
struct TcpRow {
  std::string local, remote;  // "address:port"
  int local_port = 0, remote_port = 0;
  int state = 0;  // 1: established, 10: listening
  std::uint64_t inode = 0;
  bool remote_loopback = false;
  bool local_loopback = false;
};
constexpr int kTcpEstablished = 0x01;
constexpr int kTcpListening = 0x0A;

// The row of one table line ("  0: 0100007F:0D3D 0100007F:A2F4 01 ... inode ..."); nothing for
// the heading or a line that does not read.
std::optional<TcpRow> parse_tcp_row(std::string_view line);

}  // namespace vantorix
