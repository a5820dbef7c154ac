#!/usr/bin/env python3
"""The Windows agent's window and clipboard scans under wine on the test X desktop.

Usage: desktop_under_wine.py AGENT_EXE HELPER_EXE

Needs DISPLAY (the test desktop) and uses the wine prefix in WINEPREFIX (one per test run; the
agent must share it with the helper windows and the clipboard holder). Checks: windows of the
helper with chosen titles, one copied as chrome.exe, seen by the browser-tab scan and the
all-window scan and merged into /detailed; X clipboard text from xclip counted by the markdown
rule; an image/bmp image counted once; a PNG alone not an image; the clipboard held open by
another wine process (the warnings, the fourth failure silent, counting again after a success).
Every process started here is stopped by its pid.
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

from wine_support import (ORIGIN, check, finish, read_text, request, start, start_helper, started,
                          status, stop, use_prefix, wait_until, wine_env)


def bmp(width, height, rgb):
    """A 24-bit BMP file of one colour."""
    row = bytes(rgb[::-1]) * width
    row += b"\0" * ((4 - len(row) % 4) % 4)
    pixels = row * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def put_on_clipboard(work, data, mime):
    """An xclip owner of the X clipboard serving `data` as `mime`; stays until stopped."""
    # wine takes in a new X clipboard owner at most once every two seconds: an owner that
    # follows the last one sooner can be missed for good.
    time.sleep(2.5)
    path = os.path.join(work, f"clip-{len(started)}")
    with open(path, "wb") as f:
        f.write(data)
    # -quiet keeps xclip in the foreground, so its pid is the owner's.
    return start(["xclip", "-quiet", "-selection", "clipboard", "-t", mime, "-i", path],
                 path + ".out", work)


def clipboard_formats(helper_exe, work):
    """The formats on wine's clipboard as the helper lists them ("8 49345:PNG ...")."""
    out = subprocess.run(["wine", helper_exe, "--clipboard-formats"], cwd=work, env=wine_env(),
                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, timeout=60)
    return out.stdout.decode("utf-8", "replace").split()


def main():
    agent_exe, helper_exe = (os.path.abspath(a) for a in sys.argv[1:3])
    if not os.environ.get("DISPLAY"):
        print("no DISPLAY: run on the test desktop")
        return 1
    work = tempfile.mkdtemp(prefix="vantorix-wine-desktop-")
    use_prefix(work)
    app = os.path.join(work, "app")
    os.makedirs(app)
    shutil.copy(agent_exe, app)
    agent = os.path.join(app, os.path.basename(agent_exe))
    try:
        run(work, app, agent, helper_exe)
    finally:
        code = finish(work)
    return code


def run(work, app, agent, helper_exe):
    console = os.path.join(work, "agent.txt")
    start(["wine", agent], console, app)
    check(wait_until(lambda: status().get("running") is True, 90), "agent answers /status",
          read_text(console)[-500:])
    log_path = os.path.join(app, "vantorix_agent.log")

    # Windows. The later window is on top and listed first: the all-window scan alone would
    # report its title for Perplexity, so the chrome.exe title in the merged map shows the
    # browser-tab scan found its window through the owner's executable name.
    chrome = start_helper(helper_exe, work, "--window", "Perplexity - Google Chrome",
                          name="chrome.exe")
    other = start_helper(helper_exe, work, "--window", "Perplexity notes")
    telegram = start_helper(helper_exe, work, "--window", "Telegram - Exam group",
                            name="Telegram.exe")
    short = start_helper(helper_exe, work, "--window", "ab")
    check(all([chrome, other, telegram, short]), "helper windows shown")
    s = {}

    def windows_seen():
        nonlocal s
        s = status()
        return {"Perplexity", "Telegram"} <= set(s.get("ai_tabs", []))

    check(wait_until(windows_seen, 30), "/status names the sites of both windows", s)
    check(s.get("clean") is False, "/status is not clean with blocked windows open")
    secret = json.loads(request("POST", "/start", {"Origin": ORIGIN}, json.dumps(
        {"exam_id": "exam-desk", "session_token": "tok-d", "tab_id": "tab-d"}))[1])["secret"]
    code, body = request("GET", "/detailed", {"Origin": ORIGIN, "X-Agent-Secret": secret})
    tabs = json.loads(body).get("ai_tabs", {}) if code == 200 else {}
    check(tabs.get("Perplexity") == "Perplexity - Google Chrome",
          "/detailed: the browser window's title wins the merge", tabs)
    check(tabs.get("Telegram") == "Telegram - Exam group",
          "/detailed: a non-browser window comes from the all-window scan", tabs)
    for p in (chrome, other, telegram, short):
        if p:
            stop(p)
    check(wait_until(lambda: status().get("ai_tabs") == [], 30), "sites gone with the windows")

    # Clipboard text through wine's clipboard.
    text = put_on_clipboard(work, "# Notes\n- **first** point\n".encode(), "UTF8_STRING")
    check(wait_until(lambda: status().get("markdown_paste_count") == 1, 30),
          "xclip text counted by the markdown rule", status())
    stop(text)

    # A PNG alone is offered only as the registered "PNG" format: no image. The scans count
    # only once wine has taken the new owner in, which the helper sees first.
    png = put_on_clipboard(work, b"\x89PNG\r\n\x1a\n" + b"\0" * 64, "image/png")
    formats = []

    def png_offered():
        nonlocal formats
        formats = clipboard_formats(helper_exe, work)
        return any(f.endswith(":PNG") for f in formats)

    check(wait_until(png_offered, 30), "wine offers the PNG", formats)
    for _ in range(3):
        st = status()
    check(st.get("screenshot_count") == 0, "a PNG alone is not an image",
          f"{st} with formats {formats}")
    stop(png)

    # A BMP arrives as CF_DIB: counted once, however often it is scanned.
    image = put_on_clipboard(work, bmp(16, 8, (200, 30, 30)), "image/bmp")
    check(wait_until(lambda: status().get("screenshot_count") == 1, 30),
          "an image/bmp image counts as a screenshot", status())
    for _ in range(3):
        st = status()
    check(st.get("screenshot_count") == 1, "the same image counts once", st)
    stop(image)

    # Another wine process holds the clipboard: each scan's two openings fail.
    before = read_text(log_path).count("  Warning: Clipboard open failed: ")
    holder = start_helper(helper_exe, work, "--hold-clipboard")
    check(holder is not None, "helper holds the clipboard")
    for _ in range(3):  # six failed openings
        status()
    lines = read_text(log_path).count("  Warning: Clipboard open failed: ") - before
    check(lines == 3, "three open failures logged, then silence", f"{lines} lines; " + read_text(log_path)[-600:])
    if holder:
        stop(holder)
    status()  # a successful opening resets the count
    holder = start_helper(helper_exe, work, "--hold-clipboard")
    status()
    lines = read_text(log_path).count("  Warning: Clipboard open failed: ") - before
    check(lines == 5, "logged again after a success", f"{lines} lines")
    if holder:
        stop(holder)
    check("Clipboard deadlock detected" not in read_text(log_path), "no opening hung")


if __name__ == "__main__":
    sys.exit(main())
