#!/usr/bin/env python3
"""Assembles the macOS application bundle of the agent as a folder and a zip.

Usage: make_app_bundle.py OUT_DIR VERSION INFO_PLIST ICON_PREFIX PROGRAM...

OUT_DIR receives "Vantorix Agent.app" (Contents/Info.plist, Contents/PkgInfo, the programs in
Contents/MacOS, the shield as Contents/Resources/vantorix-agent.icns made from
ICON_PREFIX-<size>.png; an empty ICON_PREFIX leaves the icon out) and
vantorix-agent-VERSION-macOS.zip holding that folder, with the programs' modes kept. The
Info.plist must parse and name the first program as CFBundleExecutable. On a Mac the zip is
what gets signed, notarised and stapled (see docs/deployment.md); this script neither signs nor
notarises.
"""
import os
import plistlib
import shutil
import stat
import struct
import sys
import zipfile

BUNDLE = "Vantorix Agent.app"
# icns element types that hold a PNG of the given size.
ICNS_TYPES = {16: b"icp4", 32: b"icp5", 64: b"icp6", 128: b"ic07", 256: b"ic08", 512: b"ic09"}


def icns(prefix):
    """An .icns file of the PNGs prefix-<size>.png whose sizes the format names."""
    elements = b""
    for size, kind in sorted(ICNS_TYPES.items()):
        path = f"{prefix}-{size}.png"
        if os.path.exists(path):
            with open(path, "rb") as f:
                png = f.read()
            elements += kind + struct.pack(">I", 8 + len(png)) + png
    if not elements:
        raise SystemExit(f"make_app_bundle: no icon PNGs at {prefix}-<size>.png")
    return b"icns" + struct.pack(">I", 8 + len(elements)) + elements


def main():
    if len(sys.argv) < 6:
        raise SystemExit(__doc__)
    out, version, info_plist, icon_prefix = sys.argv[1:5]
    programs = sys.argv[5:]
    with open(info_plist, "rb") as f:
        info = plistlib.load(f)
    executable = os.path.basename(programs[0])
    if info.get("CFBundleExecutable") != executable:
        raise SystemExit(f"make_app_bundle: Info.plist names {info.get('CFBundleExecutable')!r},"
                         f" not {executable!r}")

    bundle = os.path.join(out, BUNDLE)
    shutil.rmtree(bundle, ignore_errors=True)
    contents = os.path.join(bundle, "Contents")
    os.makedirs(os.path.join(contents, "MacOS"))
    os.makedirs(os.path.join(contents, "Resources"))
    shutil.copyfile(info_plist, os.path.join(contents, "Info.plist"))
    with open(os.path.join(contents, "PkgInfo"), "w") as f:
        f.write("APPL????")
    for program in programs:
        target = os.path.join(contents, "MacOS", os.path.basename(program))
        shutil.copyfile(program, target)
        os.chmod(target, 0o755)
    if icon_prefix:
        with open(os.path.join(contents, "Resources", info["CFBundleIconFile"] + ".icns"),
                  "wb") as f:
            f.write(icns(icon_prefix))

    archive = os.path.join(out, f"vantorix-agent-{version}-macOS.zip")
    with zipfile.ZipFile(archive + ".part", "w", zipfile.ZIP_DEFLATED) as z:
        for folder, dirs, files in os.walk(bundle):
            dirs.sort()
            rel = os.path.relpath(folder, out)
            entry = zipfile.ZipInfo(rel + "/", date_time=(2026, 1, 1, 0, 0, 0))
            entry.external_attr = (stat.S_IFDIR | 0o755) << 16
            z.writestr(entry, b"")
            for name in sorted(files):
                path = os.path.join(folder, name)
                entry = zipfile.ZipInfo(os.path.join(rel, name), date_time=(2026, 1, 1, 0, 0, 0))
                entry.external_attr = (stat.S_IFREG | stat.S_IMODE(os.stat(path).st_mode)) << 16
                entry.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as f:
                    z.writestr(entry, f.read())
    os.replace(archive + ".part", archive)
    print(archive)


if __name__ == "__main__":
    main()
