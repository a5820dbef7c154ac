#!/usr/bin/env python3
"""The macOS application bundle as the build assembles it: the zip holds "Vantorix Agent.app"
with its programs executable, and its Info.plist, read back with plistlib, declares what macOS
needs (the vantorix URL scheme, a menu-bar agent without a Dock icon, the bundle id and version,
the reasons shown for Automation and Screen Recording).

Usage: app_bundle_test.py BUILD_FOLDER VERSION
"""
import os
import plistlib
import stat
import subprocess
import sys
import zipfile

failures = []


def check(cond, what, detail=""):
    print(("ok   " if cond else "FAIL ") + what + (f"  [{detail}]" if detail and not cond else ""))
    if not cond:
        failures.append(what)


def main():
    build, version = sys.argv[1], sys.argv[2]
    subprocess.run(["cmake", "--build", build, "--target", "macos-bundle"], check=True,
                   stdout=subprocess.DEVNULL)
    archive = os.path.join(build, "macos", f"vantorix-agent-{version}-macOS.zip")
    with zipfile.ZipFile(archive) as z:
        entries = {i.filename: i for i in z.infolist()}
        print(f"--- {os.path.basename(archive)} ---")
        for name, info in sorted(entries.items()):
            print(f"{stat.filemode(info.external_attr >> 16)} {info.file_size:>9} {name}")
        info = plistlib.loads(z.read("Vantorix Agent.app/Contents/Info.plist"))
        check(z.read("Vantorix Agent.app/Contents/PkgInfo") == b"APPL????", "PkgInfo")
        icon = f"Vantorix Agent.app/Contents/Resources/{info.get('CFBundleIconFile')}.icns"
        check(icon in entries and z.read(icon)[:4] == b"icns", "the icon file the plist names")
    print("--- Info.plist ---")
    for key, value in info.items():
        print(f"{key}: {value!r}")

    top = {name.split("/", 1)[0] for name in entries}
    check(top == {"Vantorix Agent.app"}, "the zip holds the bundle folder only", top)
    for program in ("vantorix-agent", "vantorix-tray", "vantorix-protocol"):
        entry = entries.get(f"Vantorix Agent.app/Contents/MacOS/{program}")
        check(entry is not None and (entry.external_attr >> 16) & 0o111 == 0o111,
              f"Contents/MacOS/{program} executable")
    check(info.get("CFBundleExecutable") == "vantorix-agent", "CFBundleExecutable")
    check(info.get("CFBundleIdentifier") == "com.vantorix.agent", "bundle identifier")
    check(info.get("CFBundleShortVersionString") == version and
          info.get("CFBundleVersion") == version, f"version {version}")
    check(info.get("CFBundlePackageType") == "APPL", "an application")
    check(info.get("LSUIElement") is True, "LSUIElement: no Dock icon")
    schemes = [s for t in info.get("CFBundleURLTypes", []) for s in t.get("CFBundleURLSchemes", [])]
    check(schemes == ["vantorix"], "CFBundleURLTypes declares vantorix", schemes)
    for key in ("NSAppleEventsUsageDescription", "NSScreenCaptureUsageDescription"):
        text = info.get(key, "")
        check(isinstance(text, str) and text.startswith("Vantorix Agent ") and len(text) > 40,
              f"{key} says why", text)
    print(f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
