// The remote-control rule: which server, connection and session facts mean that someone else
// sees or controls this desktop.
#include <gtest/gtest.h>

#include "rules/remote_control_rule.h"

namespace vantorix {
namespace {

RemoteServerProcess server(std::string name, std::vector<std::string> args, bool own_user,
                           std::optional<std::string> env_display = std::nullopt) {
  RemoteServerProcess s;
  s.name = std::move(name);
  s.args = std::move(args);
  s.own_user = own_user;
  s.environment_display = std::move(env_display);
  return s;
}

// A server that waits for clients, listening on `ports` (nothing: its sockets unread).
RemoteServerProcess waiting(std::string name, std::optional<std::vector<int>> ports,
                            std::vector<ServerClient> clients = {}) {
  RemoteServerProcess s = server(std::move(name), {}, true);
  s.listening_ports = std::move(ports);
  s.clients = std::move(clients);
  return s;
}

RemoteFacts facts(std::optional<std::string> display, std::vector<RemoteServerProcess> servers,
                  std::optional<std::string> logind = std::nullopt,
                  std::optional<std::string> ssh = std::nullopt) {
  RemoteFacts f;
  f.display = std::move(display);
  f.servers = std::move(servers);
  f.logind_remote = std::move(logind);
  f.ssh_connection = std::move(ssh);
  return f;
}

TEST(RemoteControlRule, HowEachServerIsJudged) {
  struct Case {
    const char* name;
    RemoteFacts facts;
    bool detected;
  };
  const ServerClient lan{3389, "192.168.1.20:50122", false, std::nullopt};
  const ServerClient viewer{5900, "127.0.0.1:41000", true, "xtigervncviewer"};
  const ServerClient tunnel{5900, "127.0.0.1:41002", true, "ssh"};
  const ServerClient unknown{5900, "127.0.0.1:41004", true, std::nullopt};
  const std::vector<Case> cases = {
      {"nothing", {}, false},
      {"logind remote", facts(":0", {}, "yes"), true},
      {"logind local", facts(":0", {}, "no"), false},
      {"ssh with local display", facts(":0", {}, {}, "10.0.0.2 5022 10.0.0.1 22"), false},
      {"ssh forwarded display", facts("localhost:10.0", {}, {}, "10.0.0.2 5022 10.0.0.1 22"), true},
      {"forwarded-looking display without ssh", facts("localhost:10.0", {}), false},
      // VNC servers that share an X display: by the display, whoever runs them.
      {"x11vnc as a root service for :0",
       facts(":0", {server("x11vnc", {"-display", ":0"}, false)}), true},
      {"x11vnc -display=:0.0", facts(":0", {server("x11vnc", {"-display=:0.0"}, false)}), true},
      {"x11vnc for another display", facts(":0", {server("x11vnc", {"-display", ":3"}, false)}),
       false},
      {"x11vnc, display from its environment",
       facts(":1", {server("x11vnc", {"-forever"}, false, ":1")}), true},
      {"x11vnc as this user, nothing readable", facts(":0", {server("x11vnc", {}, true)}), true},
      {"x11vnc of another user, nothing readable", facts(":0", {server("x11vnc", {}, false)}),
       false},
      {"x0vncserver",
       facts(":0", {server("x0vncserver", {"-display", ":0", "-rfbport", "5900"}, false)}), true},
      {"vino-server", facts(":0", {server("vino-server", {"--sm-disable"}, true, ":0")}), true},
      {"RealVNC service mode",
       facts(":0", {server("vncserver-x11-core", {"-service"}, false, ":0")}), true},
      {"xpra shadowing this display", facts(":0", {server("xpra", {"shadow", ":0"}, true)}), true},
      {"xpra shadowing its own DISPLAY", facts(":0", {server("xpra", {"shadow"}, true)}), true},
      {"xpra serving its own session", facts(":0", {server("xpra", {"start", ":100"}, true)}),
       false},
      {"wayvnc", facts({}, {server("wayvnc", {}, true)}), true},
      // X servers that are VNC servers: when they are this desktop's.
      {"Xtigervnc serving this display",
       facts(":1", {server("Xtigervnc", {":1", "-geometry", "1280x800"}, true)}), true},
      {"Xtightvnc serving this display", facts(":2", {server("Xtightvnc", {":2"}, false)}), true},
      {"RealVNC virtual mode", facts(":5", {server("Xvnc-core", {":5"}, false)}), true},
      {"Xvnc serving another display", facts(":0", {server("Xvnc", {":2"}, false)}), false},
      // Servers that idle by default: only with a client on a port they own.
      {"xrdp idle", facts(":0", {waiting("xrdp", std::vector<int>{3389})}), false},
      {"xrdp with a client", facts(":10", {waiting("xrdp", std::vector<int>{3389}, {lan})}), true},
      {"krfb idle", facts(":0", {waiting("krfb", std::vector<int>{5900})}), false},
      {"krdpserver with a client",
       facts(":0", {waiting("krdpserver", std::vector<int>{3389}, {lan})}), true},
      {"NoMachine with a client",
       facts(":0", {waiting("nxd", std::vector<int>{4000}, {{4000, "10.0.0.9:51000", false, {}}})}),
       true},
      {"a local viewer on the daemon's own port",
       facts(":0", {waiting("gnome-remote-desktop-daemon", std::vector<int>{5900}, {viewer})}),
       false},
      {"a tunnel on loopback",
       facts(":0", {waiting("gnome-remote-desktop-daemon", std::vector<int>{5900}, {tunnel})}),
       true},
      {"a loopback peer nobody could name",
       facts(":0", {waiting("gnome-remote-desktop-daemon", std::vector<int>{5900}, {unknown})}),
       true},
      {"sockets unread: judged by its usual ports",
       facts(":0", {waiting("gnome-remote-desktop-daemon", std::nullopt, {lan})}), true},
  };
  for (const auto& c : cases) {
    RemoteControlFinding f = judge_remote_control(c.facts);
    EXPECT_EQ(f.detected, c.detected) << c.name;
    EXPECT_TRUE(f.checked);
    if (c.detected) {
      EXPECT_FALSE(f.evidence.empty()) << c.name;
    }
  }
}

TEST(RemoteControlRule, TheEvidenceSaysWhoseConnectionItIs) {
  const ServerClient lan{3389, "192.168.1.20:50122", false, std::nullopt};
  const ServerClient viewer{5900, "127.0.0.1:41000", true, "xtigervncviewer"};
  EXPECT_EQ(
      judge_remote_control(facts(":10", {waiting("xrdp", std::vector<int>{3389}, {lan})})).evidence,
      std::vector<std::string>{"xrdp has a client connected: port 3389 from "
                               "192.168.1.20:50122 (listening on 3389)"});
  EXPECT_EQ(
      judge_remote_control(
          facts(":0", {waiting("gnome-remote-desktop-daemon", std::vector<int>{5900}, {viewer})}))
          .evidence,
      (std::vector<std::string>{
          "gnome-remote-desktop-daemon is running with no client connected (listening on 5900)",
          "gnome-remote-desktop-daemon: a viewer on this machine is connected (port 5900 from "
          "127.0.0.1:41000 (xtigervncviewer)): not remote"}));
  EXPECT_EQ(
      judge_remote_control(facts(":0", {server("x11vnc", {"-display", ":0"}, false)})).evidence,
      std::vector<std::string>{
          "x11vnc shares this desktop's display :0 (from its argument), run by another user"});
}

TEST(RemoteControlRule, AFailedLoginctlKeepsItsLastAnswer) {
  RemoteFacts f = facts(":0", {}, "yes");
  f.logind_failure = "loginctl timed out";
  RemoteControlFinding r = judge_remote_control(f);
  EXPECT_TRUE(r.detected);
  EXPECT_EQ(r.evidence.front(),
            "loginctl failed (loginctl timed out): its last answer stands (Remote=yes)");
  f.logind_remote.reset();
  r = judge_remote_control(f);
  EXPECT_FALSE(r.detected);
  EXPECT_EQ(r.evidence,
            std::vector<std::string>{"loginctl failed (loginctl timed out): no earlier answer"});
}

TEST(RemoteControlRule, TcpTableRows) {
  const std::string heading =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
      "timeout inode";
  EXPECT_EQ(parse_tcp_row(heading), std::nullopt);
  EXPECT_EQ(parse_tcp_row(""), std::nullopt);
  auto listening = parse_tcp_row(
      "   0: 00000000:0D3D 00000000:0000 0A 00000000:00000000 00:00000000 00000000   0  0 4242 1");
  ASSERT_TRUE(listening);
  EXPECT_EQ(listening->state, kTcpListening);
  EXPECT_EQ(listening->local_port, 3389);
  EXPECT_EQ(listening->inode, 4242u);
  auto lan = parse_tcp_row(
      "   1: 0F01A8C0:0D3D 1401A8C0:C3CA 01 00000000:00000000 00:00000000 00000000   0  0 77 1");
  ASSERT_TRUE(lan);
  EXPECT_EQ(lan->state, kTcpEstablished);
  EXPECT_EQ(lan->local, "192.168.1.15:3389");
  EXPECT_EQ(lan->remote, "192.168.1.20:50122");
  EXPECT_FALSE(lan->remote_loopback);
  auto loop = parse_tcp_row(
      "   3: 0100007F:170C 0100007F:E2A0 01 00000000:00000000 00:00000000 00000000 1000 0 78 1");
  ASSERT_TRUE(loop);
  EXPECT_EQ(loop->remote, "127.0.0.1:58016");
  EXPECT_TRUE(loop->remote_loopback);
  // IPv6: ::1, and an IPv4 address carried in IPv6 (shown as IPv4 to match the other table).
  auto v6 = parse_tcp_row(
      "   0: 00000000000000000000000001000000:170C 00000000000000000000000001000000:9C40 01 "
      "00000000:00000000 00:00000000 00000000 1000 0 91 1");
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->remote, "[::1]:40000");
  EXPECT_TRUE(v6->remote_loopback);
  auto mapped = parse_tcp_row(
      "   0: 0000000000000000FFFF00000100007F:170C 0000000000000000FFFF00000100007F:9C40 01 "
      "00000000:00000000 00:00000000 00000000 1000 0 92 1");
  ASSERT_TRUE(mapped);
  EXPECT_EQ(mapped->remote, "127.0.0.1:40000");
  EXPECT_TRUE(mapped->local_loopback);
}

}  // namespace
}  // namespace vantorix
