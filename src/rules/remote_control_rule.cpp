#include "rules/remote_control_rule.h"

#include <array>
#include <charconv>
#include <string_view>

#include "core/words.h"

namespace vantorix {
namespace {

constexpr std::array<std::string_view, 2> kServeWhileRunning = {"x11vnc", "wayvnc"};
constexpr std::array<std::string_view, 2> kVncXServers = {"Xvnc", "Xtigervnc"};
constexpr std::array<std::string_view, 3> kIdleByDefault = {"krfb", "xrdp",
                                                            "gnome-remote-desktop-daemon"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& names, const std::string& name) {
  for (auto n : names) {
    if (n == name) return true;
  }
  return false;
}

// ":1" of ":1", ":1.0" or "host:1.0"; nothing when the text names no display number.
std::optional<std::string> display_number(std::string_view display) {
  std::size_t colon = display.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view n = display.substr(colon + 1);
  n = n.substr(0, n.find('.'));
  if (n.empty()) return std::nullopt;
  for (char c : n) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return std::string(n);
}

std::string connection_list(const std::vector<EstablishedConnection>& connections) {
  std::string out;
  for (const auto& c : connections) {
    if (!out.empty()) out += ", ";
    out += "port " + std::to_string(c.local_port) + " from " + c.peer;
  }
  return out;
}

// "0100007F:0D3D" (little-endian IPv4 words, big-endian port as written) as "127.0.0.1:3389".
std::string address_text(std::string_view hex) {
  std::size_t colon = hex.find(':');
  if (colon == std::string_view::npos) return std::string(hex);
  std::string_view host = hex.substr(0, colon);
  unsigned port = 0;
  std::from_chars(hex.data() + colon + 1, hex.data() + hex.size(), port, 16);
  if (host.size() == 8) {
    unsigned v = 0;
    std::from_chars(host.data(), host.data() + 8, v, 16);
    return std::to_string(v & 0xFF) + "." + std::to_string((v >> 8) & 0xFF) + "." +
           std::to_string((v >> 16) & 0xFF) + "." + std::to_string(v >> 24) + ":" +
           std::to_string(port);
  }
  return "[" + std::string(host) + "]:" + std::to_string(port);
}

}  // namespace

bool is_remote_desktop_server(const std::string& name) {
  return among(kServeWhileRunning, name) || among(kVncXServers, name) ||
         among(kIdleByDefault, name);
}

bool is_remote_desktop_port(int port) { return port == 3389 || (port >= 5900 && port <= 5999); }

RemoteControlFinding judge_remote_control(const RemoteFacts& facts) {
  RemoteControlFinding f;
  f.checked = true;
  auto found = [&](std::string text) {
    f.detected = true;
    f.evidence.push_back(std::move(text));
  };
  if (facts.logind_remote) {
    if (*facts.logind_remote == "yes") {
      found("loginctl: the session is remote (Remote=yes)");
    }
  }
  if (facts.ssh_connection && facts.display) {
    std::string_view d = *facts.display;
    std::size_t colon = d.rfind(':');
    if (colon != std::string_view::npos && colon > 0 && d.substr(0, 5) != "unix/") {
      found("DISPLAY " + *facts.display + " is forwarded over SSH (SSH_CONNECTION " +
            *facts.ssh_connection + ")");
    }
  }
  const auto own_display = facts.display ? display_number(*facts.display) : std::nullopt;
  for (const auto& s : facts.servers) {
    if (among(kServeWhileRunning, s.name)) {
      if (s.own_user) found(s.name + " is running and shares this user's desktop");
    } else if (among(kVncXServers, s.name)) {
      for (const auto& arg : s.args) {
        auto n = display_number(arg);
        if (arg.size() > 1 && arg[0] == ':' && n && own_display && *n == *own_display) {
          found(s.name + " is this desktop's X server (display " + arg + ")");
          break;
        }
      }
    } else if (among(kIdleByDefault, s.name)) {
      if (!facts.connections.empty()) {
        found(s.name + " is running with a client connected (" +
              connection_list(facts.connections) + ")");
      } else {
        f.evidence.push_back(s.name + " is running with no client connected");
      }
    }
  }
  return f;
}

std::vector<EstablishedConnection> parse_tcp_table(const std::string& text) {
  std::vector<EstablishedConnection> out;
  std::size_t pos = text.find('\n');  // the heading line
  while (pos != std::string::npos && pos + 1 < text.size()) {
    std::size_t end = text.find('\n', pos + 1);
    std::string_view line(text.data() + pos + 1,
                          (end == std::string::npos ? text.size() : end) - pos - 1);
    pos = end;
    // "  0: 0100007F:0D3D 0100007F:A2F4 01 ..." : slot, local, remote, state.
    const auto words = split_words(line);
    if (words.size() < 4 || words[3] != "01") continue;  // 01: established
    std::size_t colon = words[1].find(':');
    if (colon == std::string_view::npos) continue;
    int port = 0;
    auto local = words[1].substr(colon + 1);
    if (std::from_chars(local.data(), local.data() + local.size(), port, 16).ec != std::errc())
      continue;
    if (!is_remote_desktop_port(port)) continue;
    out.push_back({port, address_text(words[2])});
  }
  return out;
}

}  // namespace vantorix
