// The remote-control rule: which server, connection and session facts mean that someone else
// sees or controls this desktop.
#include <gtest/gtest.h>

#include "rules/remote_control_rule.h"

namespace vantorix {
namespace {

TEST(RemoteControlRule, HowEachServerIsJudged) {
  struct Case {
    const char* name;
    RemoteFacts facts;
    bool detected;
  };
  const EstablishedConnection client{3389, "192.168.1.20:50122"};
  const std::vector<Case> cases = {
      {"nothing", {}, false},
      {"logind remote", {"yes", ":0", {}, {}, {}}, true},
      {"logind local", {"no", ":0", {}, {}, {}}, false},
      {"ssh with local display", {{}, ":0", "10.0.0.2 5022 10.0.0.1 22", {}, {}}, false},
      {"ssh forwarded display", {{}, "localhost:10.0", "10.0.0.2 5022 10.0.0.1 22", {}, {}}, true},
      {"forwarded-looking display without ssh", {{}, "localhost:10.0", {}, {}, {}}, false},
      {"x11vnc as this user", {{}, ":0", {}, {{"x11vnc", {"-forever"}, true}}, {}}, true},
      {"x11vnc of another user", {{}, ":0", {}, {{"x11vnc", {}, false}}, {}}, false},
      {"wayvnc", {{}, {}, {}, {{"wayvnc", {}, true}}, {}}, true},
      {"Xtigervnc serving this display",
       {{}, ":1", {}, {{"Xtigervnc", {":1", "-geometry", "1280x800"}, true}}, {}},
       true},
      {"Xvnc serving another display", {{}, ":0", {}, {{"Xvnc", {":2"}, false}}, {}}, false},
      {"xrdp idle", {{}, ":0", {}, {{"xrdp", {}, false}}, {}}, false},
      {"xrdp with a client", {{}, ":10", {}, {{"xrdp", {}, false}}, {client}}, true},
      {"krfb idle", {{}, ":0", {}, {{"krfb", {}, true}}, {}}, false},
      {"gnome daemon with a client",
       {{}, {}, {}, {{"gnome-remote-desktop-daemon", {}, true}}, {client}},
       true},
  };
  for (const auto& c : cases) {
    RemoteControlFinding f = judge_remote_control(c.facts);
    EXPECT_EQ(f.detected, c.detected) << c.name;
    EXPECT_TRUE(f.checked);
    if (c.detected) {
      EXPECT_FALSE(f.evidence.empty()) << c.name;
    }
  }
  EXPECT_EQ(judge_remote_control({{}, ":10", {}, {{"xrdp", {}, false}}, {client}}).evidence,
            std::vector<std::string>{
                "xrdp is running with a client connected (port 3389 from 192.168.1.20:50122)"});
}

TEST(RemoteControlRule, EstablishedConnectionsOnRemoteDesktopPorts) {
  // Listening 3389 (0A), established 3389 from 192.168.1.20, established to a remote VNC server
  // (local port is ephemeral: viewing another machine is not being seen), established 5901.
  const std::string tcp =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid\n"
      "   0: 00000000:0D3D 00000000:0000 0A 00000000:00000000 00:00000000 00000000  0\n"
      "   1: 0F01A8C0:0D3D 1401A8C0:C3CA 01 00000000:00000000 00:00000000 00000000  0\n"
      "   2: 0F01A8C0:B5F2 0501A8C0:170C 01 00000000:00000000 00:00000000 00000000  1000\n"
      "   3: 0100007F:170D 0100007F:E2A0 01 00000000:00000000 00:00000000 00000000  1000\n";
  auto found = parse_tcp_table(tcp);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].local_port, 3389);
  EXPECT_EQ(found[0].peer, "192.168.1.20:50122");
  EXPECT_EQ(found[1].local_port, 5901);
  EXPECT_EQ(found[1].peer, "127.0.0.1:58016");
  EXPECT_TRUE(parse_tcp_table("").empty());
}

}  // namespace
}  // namespace vantorix
