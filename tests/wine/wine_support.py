"""What the wine tests share: the checks and their failures, wine's environment, programs started
and stopped by their pid, requests to the agent, and waiting."""
import json
import os
import shutil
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


def use_prefix(work, display=True):
    """Uses the wine prefix WINEPREFIX names, or makes one in work. A prefix's wine processes
    share the display driver its first one chose, so a test with a display first waits until
    those of an earlier test without one have ended."""
    if not os.environ.get("WINEPREFIX"):
        os.environ["WINEPREFIX"] = os.path.join(work, "prefix")
        subprocess.run(["wineboot", "-i"], env=wine_env(display), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if display:
        subprocess.run(["wineserver", "-w"], env=wine_env(), timeout=120)


def finish(work):
    """Stops every program started, removes work, and gives the exit status."""
    for p in reversed(started):
        stop(p)
    shutil.rmtree(work, ignore_errors=True)
    print(f"{len(failures)} failure(s)")
    return 1 if failures else 0


def answers():
    """Whether the agent answers GET /health."""
    try:
        return request("GET", "/health", timeout=2)[0] == 200
    except OSError:
        return False


def status():
    """The reply of GET /status, or {} while there is none."""
    try:
        code, body = request("GET", "/status", {"Origin": ORIGIN})
        return json.loads(body) if code == 200 else {}
    except (OSError, ValueError):  # not listening yet, or cut short
        return {}


def start_helper(helper_exe, work, *args, name=None):
    """Starts the helper (copied as `name` when given) and waits for its "ready"."""
    exe = helper_exe
    if name:
        exe = os.path.join(work, name)
        shutil.copy(helper_exe, exe)
    out = os.path.join(work, f"helper-{len(started)}.txt")
    p = start(["wine", exe, *args], out, work)
    ok = wait_until(lambda: "ready" in read_text(out) or p.poll() is not None, 60, 0.2)
    return p if ok and p.poll() is None else None
