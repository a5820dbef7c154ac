#!/usr/bin/env python3
"""Authenticode signing with scripts/sign and a throwaway certificate made here: the two programs
and an installer built with that certificate verify with osslsigncode (the certificate is its own
authority), the uninstaller the installed program carries is signed too (installed under wine),
and a wrong password, an unreadable or a wrong certificate and a failure half-way through a list
each stop with a clear message and leave every file byte for byte as it was.

Usage: signing_under_wine.py SIGN_SCRIPT AGENT_EXE PROTOCOL_EXE NSI ICON VERSION FILE_VERSION
"""
import glob
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

from wine_support import check, finish, use_prefix, wine_env

PASSWORD = "throwaway pass; with spaces & $ymbols"
SUBJECT = "Vantorix Test Signing"


def run(args, env=None, **kwargs):
    r = subprocess.run(args, capture_output=True, text=True, env=env, timeout=600, **kwargs)
    return r.returncode, r.stdout + r.stderr


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def make_certificate(work):
    key, cert, pfx = (os.path.join(work, n) for n in ("key.pem", "cert.pem", "sign.pfx"))
    rc, out = run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                   "-out", cert, "-days", "2", "-subj", f"/CN={SUBJECT}",
                   "-addext", "extendedKeyUsage=codeSigning",
                   "-addext", "keyUsage=critical,digitalSignature"])
    assert rc == 0, out
    rc, out = run(["openssl", "pkcs12", "-export", "-inkey", key, "-in", cert, "-out", pfx,
                   "-passout", "env:PFX_PASS"], env={**os.environ, "PFX_PASS": PASSWORD})
    assert rc == 0, out
    return cert, pfx


def signing_env(pfx, password=PASSWORD):
    env = dict(os.environ)
    env.update(VANTORIX_SIGN_PFX=pfx, VANTORIX_SIGN_PASSWORD=password)
    env.pop("VANTORIX_SIGN_TIMESTAMP_URL", None)
    return env


def verify(path, cert, what):
    rc, out = run(["osslsigncode", "verify", "-in", path, "-CAfile", cert])
    print(f"--- osslsigncode verify {os.path.basename(path)} ---\n{out.strip()}")
    check(rc == 0 and "Signature verification: ok" in out and SUBJECT in out,
          f"{what} carries a valid signature by the test certificate", out[-400:])


def failures_leave_files_alone(work, sign, agent, cert, pfx):
    """Each refused signing: exit status, message, and files byte-identical with no leftovers."""
    plain = os.path.join(work, "fail")
    os.mkdir(plain)
    target = os.path.join(plain, "vantorix-agent.exe")
    shutil.copy(agent, target)
    not_pe = os.path.join(plain, "notes.txt")
    with open(not_pe, "w") as f:
        f.write("not a Windows program\n")
    unreadable = os.path.join(work, "unreadable.pfx")
    shutil.copy(pfx, unreadable)
    os.chmod(unreadable, 0)
    cases = [
        ("wrong password", signing_env(pfx, "not the password"), [target], "wrong password"),
        ("missing certificate file", signing_env(os.path.join(work, "none.pfx")), [target],
         "cannot read the certificate"),
        ("a PEM certificate instead of PKCS#12", signing_env(cert), [target], "PKCS#12"),
        ("a list whose second file cannot be signed", signing_env(pfx), [target, not_pe],
         "cannot sign " + not_pe),
    ]
    # Root reads any file: the unreadable certificate is shown only where permissions hold.
    if os.geteuid() != 0:
        cases.append(("unreadable certificate file", signing_env(unreadable), [target],
                      "cannot read the certificate"))
    for name, env, files, message in cases:
        before = {f: digest(f) for f in files}
        rc, out = run([sign, *files], env=env)
        check(rc != 0, f"{name}: signing fails", out)
        check(message in out, f"{name}: says why ({message!r})", out)
        check(PASSWORD not in out and "not the password" not in out,
              f"{name}: the password is not printed", out)
        check(all(digest(f) == h for f, h in before.items()),
              f"{name}: every file is byte-identical")
        check(sorted(os.listdir(plain)) == ["notes.txt", "vantorix-agent.exe"],
              f"{name}: no temporary file left", os.listdir(plain))

    # Without a certificate: unsigned, said so, exit 0, nothing changed.
    env = dict(os.environ)
    env.pop("VANTORIX_SIGN_PFX", None)
    before = digest(target)
    rc, out = run([sign, target], env=env)
    check(rc == 0 and "unsigned" in out and digest(target) == before,
          "without a certificate: exit 0, says unsigned, file unchanged", out)


def password_stays_off_the_command_line(work, sign, agent, pfx):
    """A stand-in osslsigncode records the arguments it was given and the password file."""
    fake_dir = os.path.join(work, "fake-bin")
    os.mkdir(fake_dir)
    record = os.path.join(work, "fake-record.txt")
    fake = os.path.join(fake_dir, "osslsigncode")
    with open(fake, "w") as f:
        f.write("#!/bin/sh\n"
                f"printf '%s\\n' \"$@\" > '{record}'\n"
                "while [ $# -gt 0 ]; do\n"
                "  if [ \"$1\" = -readpass ]; then\n"
                f"    stat -c %a \"$2\" >> '{record}'; printf 'PASS:' >> '{record}';"
                f" cat \"$2\" >> '{record}'\n"
                "  fi\n"
                "  shift\n"
                "done\n"
                "exit 1\n")
    os.chmod(fake, 0o755)
    target = os.path.join(work, "fake-target.exe")
    shutil.copy(agent, target)
    env = signing_env(pfx)
    env["PATH"] = fake_dir + os.pathsep + env["PATH"]
    run([sign, target], env=env)
    text = open(record).read() if os.path.exists(record) else ""
    args, _, secret = text.partition("PASS:")
    check("-readpass" in args and PASSWORD not in args,
          "the password reaches osslsigncode through a file, not its arguments", args)
    check(secret == PASSWORD, "the password file holds the password exactly", repr(secret))
    check(args.strip().endswith("600"), "the password file is private (mode 600)", args)


def main():
    sign, agent, protocol, nsi, icon, version, file_version = sys.argv[1:8]
    work = tempfile.mkdtemp(prefix="vantorix-signing-")
    use_prefix(work, display=False)
    try:
        cert, pfx = make_certificate(work)
        failures_leave_files_alone(work, sign, agent, cert, pfx)
        password_stays_off_the_command_line(work, sign, agent, pfx)

        packed = os.path.join(work, "packed")
        os.mkdir(packed)
        for exe in (agent, protocol):
            shutil.copy(exe, packed)
        a, p = (os.path.join(packed, os.path.basename(x)) for x in (agent, protocol))
        rc, out = run([sign, a, p], env=signing_env(pfx))
        check(rc == 0, "the two programs are signed", out)
        verify(a, cert, "vantorix-agent.exe")
        verify(p, cert, "vantorix-protocol.exe")

        # The installer as the build makes it, with the certificate set.
        setup = os.path.join(work, "setup.exe")
        rc, out = run(["makensis", "-V2", f"-DAGENT_EXE={a}", f"-DPROTOCOL_EXE={p}",
                       f"-DVERSION={version}", f"-DFILE_VERSION={file_version}",
                       f"-DICON_FILE={icon}", f"-DSIGN={sign}", f"-DOUT_FILE={setup}", nsi],
                      env=signing_env(pfx))
        check(rc == 0, "makensis builds the installer with signing", out)
        check(PASSWORD not in out, "makensis's output does not show the password")
        verify(setup, cert, "the installer")

        # The uninstaller exists only inside the installer: install, then check what it wrote.
        rc, out = run(["wine", setup, "/S"], env=wine_env(display=False))
        check(rc == 0, "silent install of the signed installer", out)
        found = glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*",
                                       "AppData", "Local", "Programs", "Vantorix",
                                       "uninstall.exe"))
        check(len(found) == 1, "the installer wrote uninstall.exe", found)
        if found:
            verify(found[0], cert, "the installed uninstall.exe")
            run(["wine", found[0], "/S"], env=wine_env(display=False))
    finally:
        code = finish(work)
    return code


if __name__ == "__main__":
    sys.exit(main())
