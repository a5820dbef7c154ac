#include "rules/remote_control_rule.h"

#include <charconv>

#include "config/remote_desktop_programs.h"
#include "core/words.h"

namespace vantorix {
namespace {

// The number of ":1", ":1.0" or "host:1.0"; nothing when the text names no display number.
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

bool is_display_argument(std::string_view arg) {
  return arg.size() > 1 && arg[0] == ':' && display_number(arg);
}

// The display a server names on its command line: `-display X`, `-display=X`, `--display=X`, or
// (when `bare` allows it) a lone `:N`.
std::optional<std::string> display_argument(const std::vector<std::string>& args, bool bare) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    while (!a.empty() && a.front() == '-') a.remove_prefix(1);
    if (a == "display" && i + 1 < args.size()) return args[i + 1];
    if (a.rfind("display=", 0) == 0) return std::string(a.substr(8));
    if (bare && is_display_argument(args[i])) return args[i];
  }
  return std::nullopt;
}

std::string ports_text(const std::vector<int>& ports) {
  std::string out;
  for (int p : ports) out += (out.empty() ? "" : ", ") + std::to_string(p);
  return out;
}

std::string client_text(const ServerClient& c) {
  std::string out = "port " + std::to_string(c.local_port) + " from " + c.peer;
  if (c.loopback) out += c.peer_program ? " (" + *c.peer_program + ")" : " (program unknown)";
  return out;
}

// Judges a server that idles until a client connects.
void judge_clients(const RemoteServerProcess& s, RemoteControlFinding& f) {
  std::string counted, viewers;
  for (const ServerClient& c : s.clients) {
    const bool viewer = c.loopback && c.peer_program && is_local_desktop_viewer(*c.peer_program);
    std::string& list = viewer ? viewers : counted;
    list += (list.empty() ? "" : ", ") + client_text(c);
  }
  std::string where;
  if (!s.listening_ports) {
    where = " (its sockets could not be read: judged by its usual ports)";
  } else if (!s.listening_ports->empty()) {
    where = " (listening on " + ports_text(*s.listening_ports) + ")";
  }
  if (!counted.empty()) {
    f.detected = true;
    f.evidence.push_back(s.name + " has a client connected: " + counted + where);
  } else {
    f.evidence.push_back(s.name + " is running with no client connected" + where);
  }
  if (!viewers.empty()) {
    f.evidence.push_back(s.name + ": a viewer on this machine is connected (" + viewers +
                         "): not remote");
  }
}

std::string address_text(std::string_view hex, bool& loopback) {
  std::size_t colon = hex.find(':');
  loopback = false;
  if (colon == std::string_view::npos) return std::string(hex);
  std::string_view host = hex.substr(0, colon);
  unsigned port = 0;
  std::from_chars(hex.data() + colon + 1, hex.data() + hex.size(), port, 16);
  // The kernel prints each 32-bit word of the address in the machine's (little-endian) order.
  auto ipv4 = [&](std::string_view word) {
    unsigned v = 0;
    std::from_chars(word.data(), word.data() + 8, v, 16);
    loopback = (v & 0xFF) == 127;
    return std::to_string(v & 0xFF) + "." + std::to_string((v >> 8) & 0xFF) + "." +
           std::to_string((v >> 16) & 0xFF) + "." + std::to_string(v >> 24);
  };
  if (host.size() == 8) return ipv4(host) + ":" + std::to_string(port);
  if (host.size() == 32) {
    if (host.substr(0, 24) == "0000000000000000FFFF0000") {  // an IPv4 address in IPv6
      return ipv4(host.substr(24)) + ":" + std::to_string(port);
    }
    if (host == "00000000000000000000000001000000") {
      loopback = true;
      return "[::1]:" + std::to_string(port);
    }
  }
  return "[" + std::string(host) + "]:" + std::to_string(port);
}

}  // namespace

bool is_remote_desktop_server(const std::string& name) {
  return remote_server_row(name).has_value();
}

bool waits_for_client(const std::string& name) {
  auto row = remote_server_row(name);
  return row && row->kind == RemoteServerKind::waits_for_client;
}

RemoteControlFinding judge_remote_control(const RemoteFacts& facts) {
  RemoteControlFinding f;
  f.checked = true;
  auto found = [&](std::string text) {
    f.detected = true;
    f.evidence.push_back(std::move(text));
  };
  if (facts.logind_failure) {
    f.evidence.push_back("loginctl failed (" + *facts.logind_failure + "): " +
                         (facts.logind_remote
                              ? "its last answer stands (Remote=" + *facts.logind_remote + ")"
                              : std::string("no earlier answer")));
  }
  if (facts.logind_remote && *facts.logind_remote == "yes") {
    found("loginctl: the session is remote (Remote=yes)");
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
  auto serves_ours = [&](const std::string& display) {
    auto n = display_number(display);
    return n && own_display && *n == *own_display;
  };
  for (const auto& s : facts.servers) {
    auto row = remote_server_row(s.name);
    if (!row) continue;
    switch (row->kind) {
      case RemoteServerKind::shadows_display:
        if (s.args.empty() || s.args[0] != "shadow") break;
        [[fallthrough]];
      case RemoteServerKind::shares_display: {
        const bool shadow = row->kind == RemoteServerKind::shadows_display;
        auto display = display_argument(s.args, shadow || s.name == "x0vncserver");
        std::string how = display ? "its argument" : "its environment";
        if (!display) display = s.environment_display;
        if (shadow && !display) display = facts.display;  // xpra shadows its own DISPLAY
        if (display && serves_ours(*display)) {
          found(s.name + " shares this desktop's display " + *display + " (from " + how + ")" +
                (s.own_user ? "" : ", run by another user"));
        } else if (display) {
          f.evidence.push_back(s.name + " shares display " + *display + ", not this desktop's");
        } else if (s.own_user) {
          found(s.name + " is running as this user and shares its desktop");
        } else {
          f.evidence.push_back(s.name +
                               " runs as another user; the display it shares could not be read");
        }
        break;
      }
      case RemoteServerKind::x_server:
        for (const auto& arg : s.args) {
          if (is_display_argument(arg) && serves_ours(arg)) {
            found(s.name + " is this desktop's X server (display " + arg + ")");
            break;
          }
        }
        break;
      case RemoteServerKind::shares_session:
        if (s.own_user) found(s.name + " is running and shares this user's desktop");
        break;
      case RemoteServerKind::waits_for_client:
        judge_clients(s, f);
        break;
    }
  }
  return f;
}

std::optional<TcpRow> parse_tcp_row(std::string_view line) {
  // slot, local, remote, state, tx:rx queues, timer, retransmits, uid, timeout, inode.
  const auto words = split_words(line);
  if (words.size() < 10 || words[0].empty() || words[0].back() != ':') return std::nullopt;
  TcpRow row;
  auto hex = [](std::string_view text, int& out) {
    return std::from_chars(text.data(), text.data() + text.size(), out, 16).ec == std::errc();
  };
  auto port_of = [&](std::string_view address, int& out) {
    std::size_t colon = address.find(':');
    return colon != std::string_view::npos && hex(address.substr(colon + 1), out);
  };
  if (!port_of(words[1], row.local_port) || !port_of(words[2], row.remote_port) ||
      !hex(words[3], row.state)) {
    return std::nullopt;
  }
  std::string_view inode = words[9];
  if (std::from_chars(inode.data(), inode.data() + inode.size(), row.inode).ec != std::errc()) {
    return std::nullopt;
  }
  row.local = address_text(words[1], row.local_loopback);
  row.remote = address_text(words[2], row.remote_loopback);
  return row;
}

}  // namespace vantorix
