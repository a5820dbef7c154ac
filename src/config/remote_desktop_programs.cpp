#include "config/remote_desktop_programs.h"

namespace vantorix {
namespace {

using K = RemoteServerKind;

constexpr std::array<RemoteServerRow, 19> kServers{{
    {"x11vnc", K::shares_display, {0, 0}},
    {"x0vncserver", K::shares_display, {0, 0}},
    {"vino-server", K::shares_display, {0, 0}},
    {"vncserver-x11-core", K::shares_display, {0, 0}},  // RealVNC, service mode
    {"Xvnc", K::x_server, {0, 0}},
    {"Xtigervnc", K::x_server, {0, 0}},
    {"Xtightvnc", K::x_server, {0, 0}},
    {"Xvnc-core", K::x_server, {0, 0}},  // RealVNC, virtual mode
    {"wayvnc", K::shares_session, {0, 0}},
    {"xpra", K::shadows_display, {0, 0}},
    {"gnome-remote-desktop-daemon", K::waits_for_client, {3389, 5900}},
    {"krfb", K::waits_for_client, {5900, 0}},
    {"krdpserver", K::waits_for_client, {3389, 0}},
    {"xrdp", K::waits_for_client, {3389, 0}},
    // NoMachine: nxd takes the network clients, nxserver and nxnode run the sessions.
    {"nxd", K::waits_for_client, {4000, 0}},
    {"nxserver", K::waits_for_client, {4000, 0}},
    {"nxserver.bin", K::waits_for_client, {4000, 0}},
    {"nxnode", K::waits_for_client, {4000, 0}},
    {"nxnode.bin", K::waits_for_client, {4000, 0}},
}};

constexpr std::array<std::string_view, 22> kViewers{
    "vncviewer",   "xtigervncviewer",   "xtightvncviewer", "xvnc4viewer",
    "ssvncviewer", "gvncviewer",        "remmina",         "krdc",
    "vinagre",     "gnome-connections", "xfreerdp",        "xfreerdp3",
    "wlfreerdp",   "sdl-freerdp",       "sdl-freerdp3",    "rdesktop",
    "virt-viewer", "remote-viewer",     "virt-manager",    "realvnc-vnc-viewer",
    "nxplayer",    "nxplayer.bin",
};

}  // namespace

std::optional<RemoteServerRow> remote_server_row(std::string_view process) {
  for (const RemoteServerRow& row : kServers) {
    if (row.process == process) return row;
  }
  return std::nullopt;
}

bool is_local_desktop_viewer(std::string_view process) {
  for (auto v : kViewers) {
    if (v == process) return true;
  }
  return false;
}

}  // namespace vantorix
