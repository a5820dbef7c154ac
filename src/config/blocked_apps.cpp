#include "config/blocked_apps.h"

#include <array>

#include "core/for_system.h"

namespace vantorix {
namespace {

constexpr std::array<BlockedAppRow, 39> kWindowsBlockedApps{{
    {"obs64.exe", "OBS Studio"},
    {"obs32.exe", "OBS Studio"},
    {"obs.exe", "OBS Studio"},
    {"bandicam.exe", "Bandicam"},
    {"camtasia.exe", "Camtasia"},
    {"sharex.exe", "ShareX"},
    {"streamlabs obs.exe", "Streamlabs"},
    {"nvidia share.exe", "NVIDIA ShadowPlay"},
    {"xsplit.exe", "XSplit"},
    {"loom.exe", "Loom"},
    {"screenpal.exe", "ScreenPal"},
    {"discord.exe", "Discord"},
    {"discordptb.exe", "Discord PTB"},
    {"discordcanary.exe", "Discord Canary"},
    {"slack.exe", "Slack"},
    {"teams.exe", "Microsoft Teams"},
    {"ms-teams.exe", "Microsoft Teams"},
    {"zoom.exe", "Zoom"},
    {"telegram.exe", "Telegram"},
    {"whatsapp.exe", "WhatsApp"},
    {"signal.exe", "Signal"},
    {"skype.exe", "Skype"},
    {"messenger.exe", "Facebook Messenger"},
    {"wechat.exe", "WeChat"},
    {"line.exe", "Line"},
    {"viber.exe", "Viber"},
    {"element.exe", "Element"},
    {"guilded.exe", "Guilded"},
    {"webex.exe", "Webex"},
    {"gotomeeting.exe", "GoToMeeting"},
    {"bluejeans.exe", "BlueJeans"},
    {"teamviewer.exe", "TeamViewer"},
    {"anydesk.exe", "AnyDesk"},
    {"rustdesk.exe", "RustDesk"},
    {"parsec.exe", "Parsec"},
    {"splashtop.exe", "Splashtop"},
    {"chatgpt.exe", "ChatGPT"},
    {"claude.exe", "Claude"},
    {"copilot.exe", "Microsoft Copilot"},
}};

constexpr std::array<std::string_view, 23> kWindowsIgnoreProcesses{
    "explorer.exe",
    "dwm.exe",
    "csrss.exe",
    "winlogon.exe",
    "services.exe",
    "lsass.exe",
    "svchost.exe",
    "system",
    "registry",
    "smss.exe",
    "conhost.exe",
    "dllhost.exe",
    "wininit.exe",
    "spoolsv.exe",
    "searchhost.exe",
    "runtimebroker.exe",
    "applicationframehost.exe",
    "textinputhost.exe",
    "python.exe",
    "pythonw.exe",
    "vantorixagent.exe",
    "cmd.exe",
    "powershell.exe",
};

constexpr std::array<BlockedAppRow, 32> kMacosBlockedApps{{
    {"obs", "OBS Studio"},
    {"OBS", "OBS Studio"},
    {"Camtasia 2024", "Camtasia"},
    {"Camtasia 2023", "Camtasia"},
    {"Loom", "Loom"},
    {"Discord", "Discord"},
    {"Slack", "Slack"},
    {"Slack Helper", "Slack"},
    {"Microsoft Teams", "Microsoft Teams"},
    {"Microsoft Teams (work or school)", "Microsoft Teams"},
    {"zoom.us", "Zoom"},
    {"Telegram", "Telegram"},
    {"WhatsApp", "WhatsApp"},
    {"Signal", "Signal"},
    {"Skype", "Skype"},
    {"Messenger", "Facebook Messenger"},
    {"WeChat", "WeChat"},
    {"LINE", "Line"},
    {"Viber", "Viber"},
    {"Element", "Element"},
    {"Guilded", "Guilded"},
    {"Webex", "Webex"},
    {"GoTo Meeting", "GoToMeeting"},
    {"TeamViewer", "TeamViewer"},
    {"AnyDesk", "AnyDesk"},
    {"RustDesk", "RustDesk"},
    {"Parsec", "Parsec"},
    {"ChatGPT", "ChatGPT"},
    {"Claude", "Claude"},
    {"ScreenFlow", "ScreenFlow"},
    {"CleanShot X", "CleanShot X"},
    {"Kap", "Kap"},
}};

constexpr std::array<std::string_view, 23> kMacosIgnoreProcesses{
    "kernel_task",
    "launchd",
    "loginwindow",
    "WindowServer",
    "Finder",
    "Dock",
    "SystemUIServer",
    "Spotlight",
    "mds",
    "mds_stores",
    "coreaudiod",
    "bluetoothd",
    "airportd",
    "configd",
    "python",
    "python3",
    "VantorixAgent",
    "bash",
    "zsh",
    "fish",
    "Terminal",
    "iTerm2",
    "Activity Monitor",
};

constexpr std::array<BlockedAppRow, 30> kLinuxBlockedApps{{
    {"obs", "OBS Studio"},
    {"obs-studio", "OBS Studio"},
    {"discord", "Discord"},
    {"Discord", "Discord"},
    {"slack", "Slack"},
    {"teams", "Microsoft Teams"},
    {"teams-for-linux", "Microsoft Teams"},
    {"zoom", "Zoom"},
    {"ZoomLauncher", "Zoom"},
    {"telegram-desktop", "Telegram"},
    {"Telegram", "Telegram"},
    {"whatsapp-for-linux", "WhatsApp"},
    {"signal-desktop", "Signal"},
    {"skypeforlinux", "Skype"},
    {"viber", "Viber"},
    {"element-desktop", "Element"},
    {"guilded", "Guilded"},
    {"webex", "Webex"},
    {"teamviewer", "TeamViewer"},
    {"anydesk", "AnyDesk"},
    {"rustdesk", "RustDesk"},
    {"parsec", "Parsec"},
    {"chatgpt", "ChatGPT"},
    {"claude", "Claude"},
    {"simplescreenrecorder", "SimpleScreenRecorder"},
    {"kazam", "Kazam"},
    {"peek", "Peek"},
    {"vokoscreen", "Vokoscreen"},
    {"remmina", "Remmina"},
    {"vinagre", "Vinagre"},
}};

constexpr std::array<std::string_view, 28> kLinuxIgnoreProcesses{
    "systemd",   "init",           "kthreadd",       "rcu_sched",   "kworker",
    "ksoftirqd", "Xorg",           "Xwayland",       "gdm",         "sddm",
    "lightdm",   "gnome-shell",    "plasmashell",    "xfwm4",       "mutter",
    "kwin",      "pulseaudio",     "pipewire",       "dbus-daemon", "polkitd",
    "python",    "python3",        "vantorixagent",  "bash",        "zsh",
    "fish",      "NetworkManager", "wpa_supplicant",
};

constexpr ProcessTables tables_of(TableSystem system) {
  return for_system<ProcessTables>(system, {kWindowsBlockedApps, kWindowsIgnoreProcesses},
                                   {kMacosBlockedApps, kMacosIgnoreProcesses},
                                   {kLinuxBlockedApps, kLinuxIgnoreProcesses});
}

}  // namespace

ProcessTables process_tables_for(TableSystem system) { return tables_of(system); }

constinit const std::span<const BlockedAppRow> BLOCKED_APPS = tables_of(THIS_SYSTEM).blocked_apps;
constinit const std::span<const std::string_view> IGNORE_PROCESSES =
    tables_of(THIS_SYSTEM).ignore_processes;

std::size_t blocked_app_count() { return BLOCKED_APPS.size(); }

}  // namespace vantorix
