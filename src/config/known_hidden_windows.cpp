#include "config/known_hidden_windows.h"

namespace vantorix {
namespace {
constexpr auto kWin = TableSystem::kWindows;
constexpr auto kMac = TableSystem::kMacos;
constexpr std::string_view kWinChromium =
    "chrome.exe|msedge.exe|brave.exe|vivaldi.exe|opera.exe|chromium.exe";
constexpr std::string_view kMacChromium =
    "Google Chrome|Microsoft Edge|Brave Browser|Vivaldi|Opera|Chromium|Arc";
constexpr std::string_view kVendorDocs = "the vendor's documentation of screen sharing";
constexpr std::string_view kChromiumUi =
    "Chromium's screen-capture notification, which it keeps out of the capture";
constexpr std::string_view kAppleUi = "macOS window list (CGWindowListCopyWindowInfo) owner names";
constexpr std::string_view kPasswordManager =
    "the program's own screen-capture protection, applied to each of its windows";
}  // namespace

const std::array<KnownHiddenWindowRow, 19> KNOWN_HIDDEN_WINDOWS{{
    // Browsers: the bar a page's screen share opens ("meet.google.com is sharing your screen.").
    {kWin, kWinChromium, "meet.google.com is sharing", -1, "Google Meet sharing bar", kChromiumUi},
    {kWin, kWinChromium, " is sharing ", -1, "browser screen-sharing bar", kChromiumUi},
    {kWin, "firefox.exe", "sharing indicator", -1, "Firefox sharing indicator", kVendorDocs},
    {kMac, kMacChromium, "meet.google.com is sharing", -1, "Google Meet sharing bar", kChromiumUi},
    {kMac, kMacChromium, " is sharing ", -1, "browser screen-sharing bar", kChromiumUi},
    // Conferencing apps keep their controls out of what they share.
    {kWin, "zoom.exe", "", -1, "Zoom sharing toolbar", kVendorDocs},
    {kWin, "ms-teams.exe|teams.exe", "", -1, "Microsoft Teams sharing toolbar", kVendorDocs},
    {kWin, "ciscocollabhost.exe|atmgr.exe|webexmta.exe|webex.exe", "", -1, "Webex sharing toolbar",
     kVendorDocs},
    {kMac, "zoom.us", "", -1, "Zoom sharing toolbar", kVendorDocs},
    {kMac, "Microsoft Teams|Microsoft Teams (work or school)|Microsoft Teams classic|MSTeams", "",
     -1, "Microsoft Teams sharing toolbar", kVendorDocs},
    {kMac, "Webex|Cisco Webex Meetings", "", -1, "Webex sharing toolbar", kVendorDocs},
    // The system's own interface. Layer 25 is the status level: the menu bar's status items.
    {kMac, "Window Server", "", 25, "macOS menu bar status items", kAppleUi},
    {kMac, "Dock", "", -1, "macOS Dock", kAppleUi},
    {kMac, "Control Center|ControlCenter", "", -1, "macOS Control Center", kAppleUi},
    {kMac, "Notification Center|NotificationCenter", "", -1, "macOS Notification Center", kAppleUi},
    // The purple screen-recording indicator and the capture toolbar (Shift-Command-5).
    {kMac, "screencaptureui", "", -1, "macOS screen-recording indicator", kAppleUi},
    {kMac, "SystemUIServer", "", -1, "macOS menu bar extras", kAppleUi},
    // Password managers' pop-ups: kept above other windows, out of the taskbar and of captures.
    {kWin, "keepassxc.exe", "auto-type", -1, "KeePassXC auto-type dialog", kPasswordManager},
    {kMac, "KeePassXC", "auto-type", -1, "KeePassXC auto-type dialog", kPasswordManager},
}};

}  // namespace vantorix
