#pragma once
#include <array>
#include <optional>
#include <string_view>

namespace vantorix {

// How a remote-desktop server shows that it shares this desktop.
enum class RemoteServerKind {
  shares_display,    // shares the X display it names (`-display :0`, `:0`) or inherits (DISPLAY)
  x_server,          // is itself an X server: the display it serves is its `:N` argument
  shares_session,    // shares the session it runs in (started there to share it)
  shadows_display,   // shares a display only when started to shadow one (`xpra shadow :0`)
  waits_for_client,  // runs idle by default: shares only while a client is connected
};

struct RemoteServerRow {
  std::string_view process;  // the executable's name as the process listing reports it
  RemoteServerKind kind;
  // The ports it takes clients on by default, for when its own sockets cannot be read; 0: none.
  std::array<int, 2> usual_ports;
};

// The remote-desktop server a process name belongs to; nothing when it is none.
std::optional<RemoteServerRow> remote_server_row(std::string_view process);

// Programs that view a remote desktop on this machine's screen. One of them at the other end of
// a loopback connection is someone at this machine looking at a local desktop (a virtual
// machine's console, the session itself), not someone elsewhere.
bool is_local_desktop_viewer(std::string_view process);

}  // namespace vantorix
