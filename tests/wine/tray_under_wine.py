#!/usr/bin/env python3
"""The Windows agent's tray shield under wine, docked in the test desktop's tray host.

Usage: tray_under_wine.py AGENT_EXE HELPER_EXE [SCREENSHOT_DIR]

Needs DISPLAY (the test desktop, with trayer as its tray host) and uses the wine prefix in
WINEPREFIX, or a new one. Wine's notification area docks the agent's Shell_NotifyIconW icon into
trayer through the XEmbed system tray. Checks, by counting the shield's flat colours in
screenshots of trayer's panel: the shield green at start, red while a window titled "ChatGPT"
is open, green after it closed; then a right-click on the icon opens its menu, and "Quit" ends
the agent with status 0 and nothing logged after its line; a second agent's icon goes with
Ctrl+C, the tray's loop ending before the agent stops. The screenshots stay in
SCREENSHOT_DIR when one is given. Every process started here is stopped by its pid.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile

from wine_support import (answers, check, finish, read_text, start, start_helper, status, stop,
                          use_prefix, wait_until)

# The flat fills of the shield (outer and inner): the tray scales the image down, but the
# inside of each flat area keeps its exact colour.
GREEN = [(34, 197, 94), (74, 222, 128)]
RED = [(239, 68, 68), (248, 113, 113)]
TOLERANCE = 3
SHIELD_PIXELS = 10  # fewer than this is no shield


def tool(*args):
    r = subprocess.run(list(args), capture_output=True, timeout=30)
    return r.stdout.decode("utf-8", "replace") if r.returncode == 0 else None


def windows_of_class(window_class):
    """(x, y, width, height) of every visible window of that X class."""
    ids = tool("xdotool", "search", "--onlyvisible", "--class", window_class) or ""
    areas = []
    for wid in ids.split():
        out = tool("xdotool", "getwindowgeometry", "--shell", wid) or ""
        geo = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        try:
            areas.append(tuple(int(geo[k]) for k in ("X", "Y", "WIDTH", "HEIGHT")))
        except (KeyError, ValueError):
            pass
    return areas


def trayer_area():
    areas = windows_of_class("trayer")
    return max(areas, key=lambda a: a[2] * a[3]) if areas else None


class Look:
    """One screenshot of the screen and the shield pixels seen in trayer's panel."""

    def __init__(self, shots, name):
        self.path = os.path.join(shots, name + ".png")
        self.tray = trayer_area()
        self.green, self.red, self.points = 0, 0, []
        if not self.tray or tool("import", "-window", "root", self.path) is None:
            return
        x, y, w, h = self.tray
        raw = subprocess.run(["convert", self.path, "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                              "-depth", "8", "rgb:-"], capture_output=True, timeout=30).stdout
        for i in range(0, len(raw) - 2, 3):
            px = raw[i], raw[i + 1], raw[i + 2]
            near = lambda c: all(abs(a - b) <= TOLERANCE for a, b in zip(px, c))
            if any(near(c) for c in GREEN):
                self.green += 1
            elif any(near(c) for c in RED):
                self.red += 1
            else:
                continue
            self.points.append((x + (i // 3) % w, y + (i // 3) // w))

    def green_only(self):
        return self.green >= SHIELD_PIXELS and self.red == 0

    def red_only(self):
        return self.red >= SHIELD_PIXELS and self.green == 0

    def centre(self):
        xs, ys = [p[0] for p in self.points], [p[1] for p in self.points]
        return (sum(xs) // len(xs), sum(ys) // len(ys)) if xs else None

    def __str__(self):
        return (f"{self.path}: tray {self.tray}, {self.green} green and {self.red} red "
                "shield pixels")


def look_until(shots, name, wanted, seconds=30):
    looks = []

    def once():
        looks.append(Look(shots, f"{name}-{len(looks)}"))
        return wanted(looks[-1])

    wait_until(once, seconds, 1.0)
    return looks[-1]


def main():
    agent_exe, helper_exe = (os.path.abspath(a) for a in sys.argv[1:3])
    if not os.environ.get("DISPLAY"):
        print("no DISPLAY: run on the test desktop with its tray host")
        return 1
    work = tempfile.mkdtemp(prefix="vantorix-wine-tray-")
    shots = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else os.path.join(work, "shots")
    os.makedirs(shots, exist_ok=True)
    use_prefix(work)
    app = os.path.join(work, "app")
    os.makedirs(app)
    shutil.copy(agent_exe, app)
    agent = os.path.join(app, os.path.basename(agent_exe))
    try:
        run(work, app, agent, helper_exe, shots)
    finally:
        code = finish(work)
    return code


def run(work, app, agent, helper_exe, shots):
    check(trayer_area() is not None, "trayer's panel is on the screen")
    console = os.path.join(work, "agent.txt")
    proc = start(["wine", agent], console, app)
    check(wait_until(lambda: status().get("running") is True, 90), "agent answers /status",
          read_text(console)[-500:])
    check(wait_until(lambda: "  🔧 Starting tray icon event loop..." in read_text(console), 30),
          "tray thread started and its loop runs", read_text(console)[-800:])
    check("  ✅ Tray icon thread started (non-daemon)" in read_text(console),
          "tray start line", read_text(console)[-800:])

    green = look_until(shots, "1-green", Look.green_only)
    check(green.green_only(), "shield docked in trayer, green", green)

    # A window with a blocked site in its title: the scans behind /status turn the shield red.
    chat = start_helper(helper_exe, work, "--window", "ChatGPT")
    check(chat is not None, "helper shows a window titled ChatGPT")
    check(wait_until(lambda: status().get("clean") is False, 30), "/status not clean")
    red = look_until(shots, "2-red", lambda look: status() and look.red_only())
    check(red.red_only(), "shield red while the window is open", red)
    if chat:
        stop(chat)
    check(wait_until(lambda: status().get("clean") is True, 30), "/status clean again")
    again = look_until(shots, "3-green-again", lambda look: status() and look.green_only())
    check(again.green_only(), "shield green again after the window closed", again)

    # Quit from the icon's menu (the menu is the agent's only visible window).
    centre = again.centre()
    check(centre is not None, "icon found in trayer's panel")
    if centre is None:
        return
    menu_class = os.path.basename(agent)
    menus = []

    def menu_open():
        nonlocal menus
        menus = windows_of_class(menu_class)
        return bool(menus)

    tool("xdotool", "mousemove", str(centre[0]), str(centre[1]), "click", "3")
    check(wait_until(menu_open, 10), "right-click on the icon opens its menu")
    if not menus:
        return
    x, y, w, h = menus[0]
    Look(shots, "4-menu")
    # "❌ Quit" is the last entry.
    tool("xdotool", "mousemove", str(x + w // 2), str(y + h - 8), "click", "1")
    try:
        rc = proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        rc = None
    text = read_text(console)
    check(rc == 0, "Quit ends the agent with status 0", f"{rc}: {text[-500:]}")
    quit_at = text.find("  🔴 Quit requested from tray")
    check(quit_at >= 0, "Quit line logged", text[-500:])
    check(quit_at >= 0 and "\n[" not in text[quit_at:], "nothing logged after the Quit line",
          text[quit_at:])
    check("  Cleaning up..." not in text, "Quit skips the orderly shutdown")
    check(not answers(), "the API is gone after Quit")
    gone = look_until(shots, "5-after-quit", lambda look: look.green + look.red == 0, 10)
    check(gone.green + gone.red == 0, "the icon left the tray", gone)

    # Ctrl+C: the orderly shutdown stops the tray's loop from the main thread and waits for it.
    console = os.path.join(work, "agent-2.txt")
    proc = start(["wine", agent], console, app)
    check(wait_until(lambda: status().get("running") is True, 90), "second agent answers",
          read_text(console)[-500:])
    shown = look_until(shots, "6-second-agent", Look.green_only)
    check(shown.green_only(), "second agent's shield docked, green", shown)
    proc.send_signal(signal.SIGINT)
    try:
        rc = proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        rc = None
    text = read_text(console)
    check(rc == 0, "Ctrl+C: exit status 0", f"{rc}: {text[-500:]}")
    order = ["  Cleaning up...", "  ℹ️ Tray icon event loop ended", "  Agent stopped."]
    pos = [text.find(t) for t in order]
    check(all(p >= 0 for p in pos) and pos == sorted(pos),
          "Ctrl+C: the tray's loop ends before the agent stops", text[-500:])
    gone = look_until(shots, "7-after-ctrl-c", lambda look: look.green + look.red == 0, 10)
    check(gone.green + gone.red == 0, "the icon left the tray after Ctrl+C", gone)


if __name__ == "__main__":
    sys.exit(main())
