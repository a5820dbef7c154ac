#pragma once
#include <optional>
#include <string>
#include <vector>

#include "rules/remote_control_finding.h"

namespace vantorix {

// A remote-desktop server that runs on this machine.
struct RemoteServerProcess {
  std::string name;               // executable name, as listed
  std::vector<std::string> args;  // its arguments after the name
  bool own_user = false;          // runs as the agent's user
};

// A TCP connection established to a local port.
struct EstablishedConnection {
  int local_port = 0;
  std::string peer;  // "address:port"
};

// What the Linux checks read about who may see this desktop.
struct RemoteFacts {
  std::optional<std::string> logind_remote;   // the session's Remote property ("yes" or "no")
  std::optional<std::string> display;         // DISPLAY
  std::optional<std::string> ssh_connection;  // SSH_CONNECTION (or SSH_CLIENT)
  std::vector<RemoteServerProcess> servers;
  std::vector<EstablishedConnection> connections;  // on the remote-desktop ports only
};

// The names of the remote-desktop servers the checks look for.
bool is_remote_desktop_server(const std::string& name);
// Ports on which those servers take clients: RDP's 3389 and VNC's 5900-5999.
bool is_remote_desktop_port(int port);

// The verdict. A server that serves a desktop whenever it runs (x11vnc, wayvnc: started to share
// the desktop they run in) counts while it runs as this user; Xvnc and Xtigervnc only when they
// are this desktop's X server (DISPLAY's number); those that idle by default (krfb, xrdp, the
// GNOME remote-desktop daemon) only while a client is connected to a remote-desktop port.
RemoteControlFinding judge_remote_control(const RemoteFacts& facts);

// The established connections to local remote-desktop ports in a /proc/net/tcp or tcp6 table.
std::vector<EstablishedConnection> parse_tcp_table(const std::string& text);

}  // namespace vantorix
