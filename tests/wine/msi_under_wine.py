#!/usr/bin/env python3
"""The Windows Installer package under wine, as a school's deployment runs it: its tables as
msiinfo reads them, a silent per-user install, the URL scheme and the shortcut, the agent started
from the installed folder, an upgrade in place by a later build, a refused downgrade, and a
silent removal that keeps the exam records and the log.

Usage: msi_under_wine.py MSI BUILD_NUMBER WIXL_DIR WIXL [WIXL ARGS...] WXS

The wixl command (without -D Version and -o), run in WIXL_DIR, makes the later build's package.
Uses the wine prefix in WINEPREFIX; without one it makes a temporary one.
"""
import glob
import os
import signal
import subprocess
import sys
import tempfile

from wine_support import answers, check, finish, read_text, use_prefix, wait_until, wine_env

UPGRADE_CODE = "{5B481EE6-0626-4F7A-8587-6C0CB4B03EF1}"
SCHEME = r"HKCU\Software\Classes\vantorix"
SHORTCUT = os.path.join("AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs",
                        "Vantorix", "Vantorix Agent.lnk")


def wine(*args, timeout=180):
    r = subprocess.run(["wine", *args], env=wine_env(display=False), capture_output=True,
                       timeout=timeout)
    return r.returncode, r.stdout.decode("utf-8", "replace").replace("\r", "")


def in_prefix(pattern):
    return glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*", pattern))


def table(msi, name):
    out = subprocess.run(["msiinfo", "export", msi, name], capture_output=True, text=True).stdout
    print(f"--- msiinfo export {os.path.basename(msi)} {name} ---\n{out.rstrip()}")
    # The first three lines are the column names, types and key.
    return [line.split("\t") for line in out.splitlines()[3:]]


def check_tables(msi, version):
    props = dict(row[:2] for row in table(msi, "Property"))
    check(props.get("UpgradeCode") == UPGRADE_CODE, "the fixed UpgradeCode", props)
    check(props.get("ProductVersion") == version, f"ProductVersion {version}", props)
    check("ALLUSERS" not in props, "no ALLUSERS: a per-user install", props)
    info = subprocess.run(["msiinfo", "suminfo", msi], capture_output=True, text=True).stdout
    words = [line for line in info.splitlines() if line.startswith("Source:")]
    # Word count bit 8: the package needs no elevation.
    check(bool(words) and int(words[0].split()[1]) & 8, "marked as needing no elevation", words)
    registry = {(row[2], row[3]): row[4] for row in table(msi, "Registry") if row[1] == "1"}
    exe = '"[INSTALLDIR]vantorix-agent.exe"'
    want = {("Software\\Classes\\vantorix", ""): "URL:vantorix Protocol",
            ("Software\\Classes\\vantorix", "URL Protocol"): "",
            ("Software\\Classes\\vantorix\\DefaultIcon", ""): exe + ",0",
            ("Software\\Classes\\vantorix\\shell\\open\\command", ""): exe + ' "%1"'}
    for key, value in want.items():
        check(registry.get(key) == value, f"HKCU {key[0]} {key[1] or '(default)'} = {value}",
              registry.get(key))
    upgrade = table(msi, "Upgrade")
    check(any(r[0] == UPGRADE_CODE and r[1] == version and r[6:7] == ["WIX_DOWNGRADE_DETECTED"]
              for r in upgrade), "a newer installed version is detected as a downgrade", upgrade)
    conditions = table(msi, "LaunchCondition")
    check(any(r[0] == "NOT WIX_DOWNGRADE_DETECTED" and "newer version" in r[1] for r in conditions),
          "a downgrade stops with a message", conditions)
    files = [row[2].split("|")[-1] for row in table(msi, "File")]
    check(sorted(files) == ["vantorix-agent.exe", "vantorix-protocol.exe"],
          "the package owns only the two programs (never the log or exam_data.json)", files)


def msiexec(work, *args):
    log = os.path.join(work, "msiexec.log")
    rc, out = wine("msiexec", *args, "/qn", "/l*v", log)
    text = ""
    if os.path.exists(log):
        with open(log, "rb") as f:
            raw = f.read()
        text = raw.decode("utf-16" if raw[:2] == b"\xff\xfe" else "utf-8", "replace")
    return rc, text


def reg(key, value=None):
    args = ["reg", "query", key] + (["/v", value] if value is not None else ["/ve"])
    rc, out = wine(*args)
    return out if rc == 0 else None


def sign_later(work, msi, sign_script):
    """Signs the later build's package as a release is signed (scripts/sign) with a throwaway
    certificate; the signed package is the one installed over the first."""
    key, cert, pfx = (os.path.join(work, n) for n in ("key.pem", "cert.pem", "sign.pfx"))
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                    "-out", cert, "-days", "2", "-subj", "/CN=Vantorix test signing",
                    "-addext", "extendedKeyUsage=codeSigning"], check=True, capture_output=True)
    subprocess.run(["openssl", "pkcs12", "-export", "-inkey", key, "-in", cert, "-out", pfx,
                    "-passout", "pass:throwaway"], check=True, capture_output=True)
    env = dict(os.environ, VANTORIX_SIGN_PFX=pfx, VANTORIX_SIGN_PASSWORD="throwaway")
    r = subprocess.run([sign_script, msi], env=env, capture_output=True, text=True)
    check(r.returncode == 0, "scripts/sign signs the package", r.stdout + r.stderr)
    r = subprocess.run(["osslsigncode", "verify", "-CAfile", cert, msi], capture_output=True,
                       text=True)
    check(r.returncode == 0 and "Signature verification: ok" in r.stdout,
          "the package's Authenticode signature verifies", r.stdout[-500:])


def installed_products():
    """The per-user products named Vantorix Agent that Windows Installer has registered."""
    rc, out = wine("reg", "query", r"HKCU\Software\Microsoft\Installer\Products", "/s")
    print(f"--- registered products ---\n{out.strip()}")
    keys, key = [], None
    for line in out.splitlines():
        if line.startswith("HKEY_"):
            key = line
        elif "ProductName" in line and "Vantorix Agent" in line:
            keys.append(key)
    return keys


def run_agent(work, folder):
    console = open(os.path.join(work, "agent.txt"), "wb")
    agent = subprocess.Popen(["wine", os.path.join(folder, "vantorix-agent.exe")], cwd=work,
                             stdout=console, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                             env=wine_env(display=False))
    try:
        check(wait_until(answers, 90), "the installed agent answers /health")
    finally:
        agent.send_signal(signal.SIGINT)
        try:
            rc = agent.wait(timeout=30)
        except subprocess.TimeoutExpired:
            agent.kill()
            rc = agent.wait(timeout=30)
    check(rc == 0, "the installed agent ends with Ctrl+C", rc)


def run(work, msi, build, wixl_dir, wixl_cmd):
    version = os.path.basename(msi)[len("vantorix-agent-"):-len(".msi")]
    check_tables(msi, version)
    later_version = version.rsplit(".", 1)[0] + f".{build + 1}"
    later = os.path.join(work, f"vantorix-agent-{later_version}.msi")
    made = subprocess.run([*wixl_cmd[:-1], "-D", f"Version={later_version}", "-o", later,
                           wixl_cmd[-1]], cwd=wixl_dir, capture_output=True, text=True)
    check(made.returncode == 0, f"wixl makes the later build {later_version}", made.stderr)
    if made.returncode != 0:
        return
    sign_later(work, later, os.path.join(os.path.dirname(wixl_cmd[-1]), "..", "..", "scripts",
                                         "sign"))

    rc, log = msiexec(work, "/i", msi)
    check(rc == 0, "msiexec /i /qn exits 0", rc)
    folders = in_prefix(os.path.join("AppData", "Local", "Programs", "Vantorix"))
    check(len(folders) == 1, "installed into LOCALAPPDATA\\Programs\\Vantorix", folders)
    if len(folders) != 1:
        return
    folder = folders[0]
    # The agent's own files may already be there (the set-up program's test shares the prefix,
    # and no installer owns them).
    programs = sorted(f for f in os.listdir(folder)
                      if f not in ("exam_data.json", "vantorix_agent.log"))
    check(programs == ["vantorix-agent.exe", "vantorix-protocol.exe"],
          "the two programs installed", os.listdir(folder))
    check(len(in_prefix(SHORTCUT)) == 1, "Start-menu shortcut")
    for key, value in ((SCHEME, None), (SCHEME, "URL Protocol"), (SCHEME + r"\DefaultIcon", None),
                       (SCHEME + r"\shell\open\command", None)):
        out = reg(key, value)
        print(f"--- wine reg query {key} {value or '/ve'} ---\n{(out or '(missing)').strip()}")
        check(out is not None, f"{key} {value or '(default)'} in wine's registry")
    command = reg(SCHEME + r"\shell\open\command") or ""
    check('programs\\vantorix\\vantorix-agent.exe" "%1"' in command.lower(),
          "the URL scheme opens the installed agent", command)

    run_agent(work, folder)
    agent_log = os.path.join(folder, "vantorix_agent.log")
    check(os.path.exists(agent_log), "the log is written in the installed folder")
    records = os.path.join(folder, "exam_data.json")
    with open(records, "w", encoding="utf-8") as f:
        f.write('{"exams": {"kept": {}}}')
    log_before = read_text(agent_log)

    rc, log = msiexec(work, "/i", later)
    check(rc == 0, f"the later build {later_version} installs over it", rc)
    check("RemoveExistingProducts" in log, "the older product is removed by the upgrade")
    check(sorted(os.listdir(folder)) ==
          ["exam_data.json", "vantorix-agent.exe", "vantorix-protocol.exe", "vantorix_agent.log"],
          "upgraded in place; exam records and log kept", os.listdir(folder))
    check(read_text(agent_log) == log_before, "the log is untouched by the upgrade")
    products = installed_products()
    check(len(products) == 1, "one Vantorix Agent product registered after the upgrade", products)

    rc, log = msiexec(work, "/i", msi)
    check(rc != 0, f"the older build {version} is refused over {later_version}", rc)
    # The message itself is the LaunchCondition row checked above: wine's msiexec does not log
    # it in quiet mode.
    check(os.path.exists(os.path.join(folder, "vantorix-agent.exe")),
          "the refused downgrade leaves the newer agent installed")

    rc, log = msiexec(work, "/x", later)
    check(rc == 0, "msiexec /x /qn exits 0", rc)
    left = sorted(os.listdir(folder)) if os.path.exists(folder) else []
    check(left == ["exam_data.json", "vantorix_agent.log"],
          "removal leaves only the exam records and the log", left)
    check(read_text(records) == '{"exams": {"kept": {}}}', "exam_data.json unchanged")
    check(not in_prefix(SHORTCUT), "Start-menu shortcut removed")
    check(reg(SCHEME) is None and reg(SCHEME + r"\shell\open\command") is None,
          "URL scheme removed")
    check(reg(r"HKCU\Software\Vantorix\Agent", "InstallDir") is None,
          "the package's own key removed")
    check(installed_products() == [], "no product registered after removal")


def main():
    msi = os.path.abspath(sys.argv[1])
    build = int(sys.argv[2])
    wixl_dir = sys.argv[3]
    wixl_cmd = sys.argv[4:]
    folder = os.path.dirname(msi)
    sums = read_text(os.path.join(folder, "SHA256SUMS"))
    check(f"  {os.path.basename(msi)}\n" in sums, "SHA256SUMS names the package", sums)
    r = subprocess.run(["sha256sum", "-c", "--ignore-missing", "SHA256SUMS"], cwd=folder,
                       capture_output=True, text=True)
    check(r.returncode == 0, "sha256sum -c SHA256SUMS passes", r.stdout + r.stderr)
    work = tempfile.mkdtemp(prefix="vantorix-wine-msi-")
    use_prefix(work, display=False)
    try:
        run(work, msi, build, wixl_dir, wixl_cmd)
    finally:
        code = finish(work)
    return code


if __name__ == "__main__":
    sys.exit(main())
