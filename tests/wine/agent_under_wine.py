#!/usr/bin/env python3
"""The Windows agent under wine, driven from Linux over HTTP.

Usage: agent_under_wine.py AGENT_EXE PROTOCOL_EXE HELPER_EXE

Uses the wine prefix in WINEPREFIX (the test command makes one per run and shares it, since
named mutexes and process lists are per prefix); without one it makes a temporary prefix.
Checks: banner and CR LF log file, the tray unavailable without a display, /health,
/environment's members and types, a whole session and exam_data.json, the mutex
refusing a second agent, a launch URL forwarded by a second agent, the registration tool
against the registry (read back with `wine reg query`), a blocked application found by /status,
and Ctrl+C. Every process started here is stopped by its pid.
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from wine_support import ORIGIN, check, finish, read_text, request, stop, use_prefix
from wine_support import start as start_program
from wine_support import wine_env as display_env


def wine_env():
    # No windows are needed: wine then stays off X.
    return display_env(display=False)


def start(args, out_path, cwd):
    # The pid of `wine x.exe` is the Windows program itself: signals reach it directly.
    return start_program(["wine"] + args, out_path, cwd, display=False)


def wait_health(seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            if request("GET", "/health", timeout=2)[0] == 200:
                return True
        except OSError:
            time.sleep(0.25)
    return False


def wait_text(path, text, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if text in read_text(path):
            return True
        time.sleep(0.2)
    return False


def main():
    agent_exe, protocol_exe, helper_exe = (os.path.abspath(a) for a in sys.argv[1:4])
    work = tempfile.mkdtemp(prefix="vantorix-wine-")
    use_prefix(work, display=False)
    app = os.path.join(work, "app")
    os.makedirs(app)
    for exe in (agent_exe, protocol_exe):
        shutil.copy(exe, app)
    agent = os.path.join(app, os.path.basename(agent_exe))
    tool = os.path.join(app, os.path.basename(protocol_exe))
    try:
        run(work, app, agent, tool, helper_exe)
    finally:
        code = finish(work)
    return code


def run(work, app, agent, tool, helper_exe):
    out1 = os.path.join(work, "first.txt")
    first = start([agent], out1, app)
    check(wait_health(90), "first agent answers /health")
    # The tray's verdict may be printed just after the server answers: wait for it (bounded).
    tray_line = "  ⚠️ System tray not available - tray icon disabled"
    deadline = time.monotonic() + 15
    console = read_text(out1)
    while tray_line not in console and time.monotonic() < deadline:
        time.sleep(0.2)
        console = read_text(out1)
    check("VANTORIX AGENT v2.1 - Windows" in console, "banner names Windows", console[:400])
    # Built with the tray; without a display wine has no desktop for its window.
    check("  Warning: Optional modules not available: " not in console,
          "no optional-modules warning", console[:600])
    check("  ⚠️ System tray not available - tray icon disabled" in console,
          "without a display the tray is unavailable and the agent goes on", console[:600])
    log_bytes = open(os.path.join(app, "vantorix_agent.log"), "rb").read()
    check(b"\r\n" in log_bytes and b"\n" not in log_bytes.replace(b"\r\n", b""),
          "log file lines end in CR LF")
    check("🔄 HTTP server loop started".encode() in log_bytes, "log file holds UTF-8 emoji")

    status, body = request("GET", "/health")
    check(status == 200 and json.loads(body) == {"status": "ok", "version": "2.1"}, "/health", body)

    # The environment: its members in order, with their types. Wine has no firmware
    # strings or remote sessions of its own; what it reports is printed for the record.
    status, body = request("GET", "/environment", {"Origin": ORIGIN})
    check(status == 200, "/environment answers", f"{status} {body}")
    env = json.loads(body) if status == 200 else {}
    print("     wine's /environment: " + body)
    check(list(env) == ["displays", "virtual_machine", "remote_control", "checked_at", "changes",
                         "changes_dropped", "hidden_windows", "integrity"],
          "/environment members in order", body)
    hidden = env.get("hidden_windows", {})
    check(hidden.get("supported") is True and isinstance(hidden.get("windows"), list),
          "/environment hidden_windows read through the window enumeration", body)
    displays = env.get("displays", {})
    monitors = displays.get("monitors")
    check(isinstance(displays.get("count"), int) and isinstance(displays.get("mirrored"), bool)
          and isinstance(monitors, list) and displays.get("source") in ("EnumDisplayMonitors", "none")
          and all(set(m) == {"name", "x", "y", "width", "height", "primary"} for m in monitors)
          and (displays.get("source") == "none") == (displays.get("count") == 0),
          "/environment displays typed", body)
    vm = env.get("virtual_machine", {})
    check(isinstance(vm.get("detected"), bool) and (vm.get("vendor") is None
          or isinstance(vm.get("vendor"), str)) and isinstance(vm.get("evidence"), list)
          and all(isinstance(e, str) for e in vm.get("evidence", [])),
          "/environment virtual_machine typed", body)
    remote = env.get("remote_control", {})
    check(remote.get("detected") is False and remote.get("evidence") == [],
          "/environment: no remote session under wine", body)
    check(env.get("changes") == [], "/environment without a session has no changes", body)

    # A whole session.
    h = {"Origin": ORIGIN, "Content-Type": "application/json",
         "User-Agent": "Mozilla/5.0 Firefox/120.0"}
    status, body = request("POST", "/start", h, json.dumps(
        {"exam_id": "exam-wine", "session_token": "tok-1", "tab_id": "tab-A"}))
    check(status == 200, "/start", body)
    started_reply = json.loads(body) if status == 200 else {}
    secret = started_reply.get("secret", "")
    check(len(secret) == 64 and all(c in "0123456789abcdef" for c in secret),
          "/start gives a 64-hex secret from the random source")
    status, body = request("GET", "/status", {"Origin": ORIGIN, "X-Tab-Id": "tab-A"})
    check(status == 200 and json.loads(body).get("exam_active") is True, "/status", body)
    status, body = request("GET", "/status", {"Origin": ORIGIN, "X-Tab-Id": "tab-B"})
    check(status == 409 and json.loads(body).get("error") == "instance_locked",
          "/status from another tab is refused by the tab lock", f"{status} {body}")
    status, body = request("GET", "/detailed", {"Origin": ORIGIN, "X-Agent-Secret": secret})
    check(status == 200 and "violations" in body, "/detailed with the secret", body)
    status, body = request("GET", "/detailed", {"Origin": ORIGIN, "X-Agent-Secret": "0" * 64})
    check(status == 403, "/detailed with a wrong secret is refused", f"{status} {body}")
    raw = open(os.path.join(app, "exam_data.json"), "rb").read()
    try:
        exam = json.loads(raw).get("exams", {}).get("exam-wine", {})
    except ValueError:
        exam = {}
    check(exam.get("session_count") == 1 and exam.get("first_session_id") == "tok-1",
          "exam_data.json written beside the exe", raw[:300])
    check(raw.startswith(b"{\r\n  \"") and b"\n" not in raw.replace(b"\r\n", b""),
          "exam_data.json is indented with CR LF line ends", raw[:80])
    check(not [n for n in os.listdir(app) if ".tmp-" in n], "no temporary file left by the save")
    status, body = request("POST", "/stop", {"Origin": ORIGIN, "X-Agent-Secret": secret})
    check(status == 200 and json.loads(body).get("stopped") is True, "/stop", body)

    # A second agent while the first answers: it forwards its launch URL and exits 0. The
    # token is non-ASCII: it must survive the command line.
    out2 = os.path.join(work, "second.txt")
    second = start([agent, "vantorix://start?session_token=tök-2"], out2, app)
    rc = second.wait(timeout=60)
    check(rc == 0, "second agent exits 0 while the first answers", str(rc))
    check("  Warning: Agent already running on port 47890" in read_text(out2),
          "second agent names the port", read_text(out2)[-300:])
    status, body = request("GET", "/status", {"Origin": ORIGIN})
    check(status == 200 and json.loads(body).get("session_token") == "tök-2",
          "launch URL forwarded to the first agent, non-ASCII intact", body)

    # A blocked application: the helper copied under a blocked name.
    discord = os.path.join(work, "Discord.exe")
    shutil.copy(helper_exe, discord)
    blocked = start([discord], os.path.join(work, "discord.txt"), work)
    found = False
    deadline = time.time() + 30
    while time.time() < deadline and not found:
        time.sleep(0.5)
        status, body = request("GET", "/status", {"Origin": ORIGIN})
        found = status == 200 and "Discord" in json.loads(body).get("blocked_apps", [])
    check(found, "/status reports Discord.exe as Discord", body)
    stop(blocked)

    # Ctrl+C ends the serving agent in order.
    first.send_signal(signal.SIGINT)
    try:
        rc = first.wait(timeout=30)
    except subprocess.TimeoutExpired:
        rc = None
    console = read_text(out1)
    check(rc == 0, "Ctrl+C: exit status 0", str(rc))
    order = ["  Shutting down (Ctrl+C)...", "  Cleaning up...", "  Agent stopped."]
    pos = [console.find(t) for t in order]
    check(all(p >= 0 for p in pos) and pos == sorted(pos), "Ctrl+C: shutdown lines in order",
          console[-400:])

    # The mutex: held by another process while the port is free, it refuses the agent (1).
    holder_out = os.path.join(work, "holder.txt")
    holder = start([helper_exe, "--mutex", "Global\\VantorixAgentMutex"], holder_out, work)
    check(wait_text(holder_out, "ready", 60), "helper holds the mutex",
          f"exit {holder.poll()}: {read_text(holder_out)[-300:]}")
    out3 = os.path.join(work, "third.txt")
    third = start([agent], out3, app)
    try:
        rc = third.wait(timeout=60)
    except subprocess.TimeoutExpired:
        rc = None
    check(rc == 1, "agent refused by the mutex exits 1", str(rc))
    check("  Warning: Agent already running!" in read_text(out3), "mutex refusal line",
          read_text(out3)[-300:])
    stop(holder)

    # The registration tool against the registry.
    def tool_run(*args):
        r = subprocess.run(["wine", tool, *args], cwd=app, env=wine_env(), capture_output=True,
                           timeout=60)
        return r.returncode, r.stdout.decode("utf-8", "replace").replace("\r\n", "\n")

    rc, out = tool_run("register")
    check(rc == 0 and "  Protocol 'vantorix://' registered" in out, "tool: register", out)
    q = subprocess.run(["wine", "reg", "query", r"HKCU\Software\Classes\vantorix\shell\open\command"],
                       env=wine_env(), capture_output=True, timeout=60)
    reg = q.stdout.decode("utf-8", "replace")
    check("vantorix-agent.exe\" \"%1\"" in reg and "REG_SZ" in reg,
          "registry command names the agent beside the tool", reg)
    q = subprocess.run(["wine", "reg", "query", r"HKCU\Software\Classes\vantorix", "/v",
                        "URL Protocol"], env=wine_env(), capture_output=True, timeout=60)
    check(b"URL Protocol" in q.stdout, "registry has the URL Protocol value",
          q.stdout.decode(errors="replace"))
    rc, out = tool_run("check")
    check(out.strip().endswith("Protocol 'vantorix://': Registered"), "tool: check", out)
    rc, out = tool_run("info")
    lines = out.strip().split("\n")[-4:]
    check(lines[0] == "Registration info:" and lines[1] == "  registered: True"
          and lines[2].startswith("  current_exe: ") and lines[3] == "  platform: win32",
          "tool: info", out)
    rc, out = tool_run("unregister")
    check(rc == 0, "tool: unregister", out)
    rc, out = tool_run("check")
    check(out.strip().endswith("Protocol 'vantorix://': Not registered"),
          "tool: check after unregister", out)


if __name__ == "__main__":
    sys.exit(main())
