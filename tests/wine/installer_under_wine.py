#!/usr/bin/env python3
"""The Windows installer under wine: a silent per-user install, the agent started from the
installed folder, and the uninstaller removing what it installed while keeping the exam records.

Usage: installer_under_wine.py SETUP_EXE

Uses the wine prefix in WINEPREFIX (one per test run); without one it makes a temporary one.
Every process started here is stopped by its pid.
"""
import glob
import os
import signal
import subprocess
import sys
import tempfile

# A silent install shows no window: its programs run without a display.
from wine_support import answers, check, finish, use_prefix, wait_until, wine_env

UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantorix"


def wine(*args, timeout=120):
    r = subprocess.run(["wine", *args], env=wine_env(display=False), capture_output=True, timeout=timeout)
    return r.returncode, r.stdout.decode("utf-8", "replace")


def in_prefix(pattern):
    return glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*", pattern))


def main():
    setup = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="vantorix-wine-setup-")
    use_prefix(work, display=False)
    agent = None
    try:
        agent = run(work, setup)
    finally:
        if agent is not None and agent.poll() is None:
            agent.kill()
            agent.wait(timeout=30)
        code = finish(work)
    return code


def run(work, setup):
    rc, out = wine(setup, "/S")
    check(rc == 0, "silent install exits 0", out)
    folders = in_prefix(os.path.join("AppData", "Local", "Programs", "Vantorix"))
    check(len(folders) == 1, "installed into LOCALAPPDATA\\Programs\\Vantorix", folders)
    if len(folders) != 1:
        return None
    folder = folders[0]
    check(sorted(os.listdir(folder)) ==
          ["uninstall.exe", "vantorix-agent.exe", "vantorix-protocol.exe"],
          "the two executables and the uninstaller", os.listdir(folder))
    shortcut = os.path.join("AppData", "Roaming", "Microsoft", "Windows", "Start Menu",
                            "Programs", "Vantorix", "Vantorix Agent.lnk")
    check(len(in_prefix(shortcut)) == 1, "Start-menu shortcut")
    rc, out = wine("reg", "query", UNINSTALL_KEY, "/v", "DisplayName")
    check("Vantorix Agent" in out, "listed among the user's installed programs", out)

    # The agent runs from there and writes its log beside itself.
    console = open(os.path.join(work, "agent.txt"), "wb")
    agent = subprocess.Popen(["wine", os.path.join(folder, "vantorix-agent.exe")], cwd=work,
                             stdout=console, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                             env=wine_env(display=False))
    check(wait_until(answers, 90), "installed agent answers /health")
    check(os.path.exists(os.path.join(folder, "vantorix_agent.log")),
          "the log file is written in the installed folder")
    # The installed registration tool names the installed agent; the uninstaller removes it.
    wine(os.path.join(folder, "vantorix-protocol.exe"), "register")
    rc, out = wine("reg", "query", r"HKCU\Software\Classes\vantorix\shell\open\command")
    check("vantorix\\vantorix-agent.exe" in out.lower(), "the URL scheme names the installed agent",
          out)
    agent.send_signal(signal.SIGINT)
    try:
        rc = agent.wait(timeout=30)
    except subprocess.TimeoutExpired:
        rc = None
    check(rc == 0, "installed agent ends with Ctrl+C", rc)

    # The uninstaller copies itself elsewhere and returns at once; its copy removes what was
    # installed and keeps the exam records.
    records = os.path.join(folder, "exam_data.json")
    with open(records, "w", encoding="utf-8") as f:
        f.write('{"exams": {}}')
    rc, out = wine(os.path.join(folder, "uninstall.exe"), "/S")
    check(rc == 0, "silent uninstall starts", out)
    check(wait_until(lambda: os.path.exists(folder) and os.listdir(folder) == ["exam_data.json"],
                     60),
          "uninstall leaves only the exam records",
          os.listdir(folder) if os.path.exists(folder) else "folder gone")
    check(not in_prefix(shortcut), "Start-menu shortcut removed")
    rc, out = wine("reg", "query", UNINSTALL_KEY)
    check(rc != 0, "uninstall entry removed", out)
    rc, out = wine("reg", "query", r"HKCU\Software\Classes\vantorix")
    check(rc != 0, "URL scheme removed", out)
    return agent


if __name__ == "__main__":
    sys.exit(main())
