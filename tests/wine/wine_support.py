"""What the wine tests share: the checks and their failures, wine's environment, programs started
and stopped by their pid, requests to the agent, and waiting."""
import os
import subprocess
import time
import urllib.error
import urllib.request

PORT = 47890
ORIGIN = "http://localhost:5174"
failures = []
started = []


def check(cond, what, detail=""):
    print(("ok   " if cond else "FAIL ") + what + (f"  [{detail}]" if detail and not cond else ""))
    if not cond:
        failures.append(what)


def wine_env(display=True):
    """This environment with wine's own messages off; without a display when display is False
    (a program that needs no window then keeps wine off X)."""
    env = dict(os.environ)
    env["WINEDEBUG"] = "-all"
    if not display:
        env.pop("DISPLAY", None)
    return env


def start(args, out_path, cwd, display=True):
    """Starts args with its output in out_path; every program started is stopped at the end."""
    out = open(out_path, "wb")
    p = subprocess.Popen(args, cwd=cwd, stdout=out, stderr=subprocess.STDOUT,
                         stdin=subprocess.DEVNULL, env=wine_env(display))
    started.append(p)
    return p


def stop(p):
    if p.poll() is None:
        p.kill()
        p.wait(timeout=30)


def request(method, path, headers=None, body=None, timeout=30):
    req = urllib.request.Request(f"http://127.0.0.1:{PORT}{path}", method=method,
                                 data=body.encode() if body is not None else None)
    for k, v in (headers or {}).items():
        req.add_header(k, v)
    try:
        with urllib.request.urlopen(req, timeout=timeout) as r:
            return r.status, r.read().decode()
    except urllib.error.HTTPError as e:
        return e.code, e.read().decode()


def wait_until(predicate, seconds, step=0.5):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if predicate():
            return True
        time.sleep(step)
    return predicate()


def read_text(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode("utf-8", "replace")
    except OSError:
        return ""
