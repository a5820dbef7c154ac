#!/usr/bin/env python3
"""The Windows installer under wine: a silent per-user install, the agent started from the
installed folder, and the uninstaller removing what it installed while keeping the exam records.
On the way: the SHA256SUMS file beside the installer, the installed programs' version resource
and icon as Windows reads them (through the test helper), and the agent's code page.

Usage: installer_under_wine.py SETUP_EXE WINE_HELPER PRODUCT_VERSION FILE_VERSION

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
from wine_support import answers, check, finish, read_text, use_prefix, wait_until, wine_env

UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantorix"


def wine(*args, timeout=120):
    r = subprocess.run(["wine", *args], env=wine_env(display=False), capture_output=True, timeout=timeout)
    return r.returncode, r.stdout.decode("utf-8", "replace")


def in_prefix(pattern):
    return glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*", pattern))


def helper_lines(helper, *args):
    rc, out = wine(helper, *args)
    return rc, out.replace("\r", "")


def check_release_files(setup):
    """SHA256SUMS beside the installer names it, and sha256sum -c agrees."""
    folder = os.path.dirname(setup)
    sums = os.path.join(folder, "SHA256SUMS")
    check(os.path.exists(sums), "SHA256SUMS beside the installer")
    if not os.path.exists(sums):
        return
    listed = open(sums).read()
    check(os.path.basename(setup) in listed, "SHA256SUMS names the installer", listed)
    r = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=folder, capture_output=True,
                       text=True)
    check(r.returncode == 0 and os.path.basename(setup) + ": OK" in r.stdout,
          "sha256sum -c SHA256SUMS passes", r.stdout + r.stderr)


def check_resources(folder, helper, product_version, file_version):
    """What Windows reads from the installed programs' version resources and icons."""
    for exe, description in (("vantorix-agent.exe", "Vantorix Agent"),
                             ("vantorix-protocol.exe", "Vantorix Agent URL scheme registration")):
        rc, out = helper_lines(helper, "--version-info", os.path.join(folder, exe))
        print(f"--- version resource of {exe} ---\n{out.strip()}")
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        want = {"ProductName": "Vantorix Agent", "FileVersion": file_version,
                "ProductVersion": product_version, "FileDescription": description,
                "CompanyName": "Vantorix", "OriginalFilename": exe,
                "fixed_file": file_version, "fixed_product": file_version}
        for key, value in want.items():
            check(values.get(key) == value, f"{exe}: {key} is {value!r}", values.get(key))
        check(values.get("LegalCopyright", "").startswith("Copyright"),
              f"{exe}: LegalCopyright", values.get("LegalCopyright"))
        rc, out = helper_lines(helper, "--icon-sizes", os.path.join(folder, exe))
        print(f"--- icon sizes of {exe} (asked:got) ---\n{out.strip()}")
        check(out.split() == ["16:16", "32:32", "48:48", "256:256"],
              f"{exe}: icon at 16, 32, 48 and 256 pixels", out)


def main():
    setup = os.path.abspath(sys.argv[1])
    helper = os.path.abspath(sys.argv[2])
    product_version, file_version = sys.argv[3], sys.argv[4]
    check_release_files(setup)
    work = tempfile.mkdtemp(prefix="vantorix-wine-setup-")
    use_prefix(work, display=False)
    agent = None
    try:
        agent = run(work, setup, helper, product_version, file_version)
    finally:
        if agent is not None and agent.poll() is None:
            agent.kill()
            agent.wait(timeout=30)
        code = finish(work)
    return code


def run(work, setup, helper, product_version, file_version):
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
    check_resources(folder, helper, product_version, file_version)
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
    # The manifest's UTF-8 code page, as the agent's own GetACP() reports it at start-up.
    log_text = read_text(os.path.join(folder, "vantorix_agent.log"))
    pages = [line.split("]", 1)[-1].strip() for line in log_text.splitlines()
             if "Code page:" in line]
    print(f"--- code page line ---\n{pages}")
    check(pages == ["Code page: 65001 (UTF-8)"],
          "the installed agent runs with the UTF-8 code page", pages)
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
