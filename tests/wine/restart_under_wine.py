#!/usr/bin/env python3
"""A quick restart of the Windows agent under wine binds its port at once.

Usage: restart_under_wine.py AGENT_EXE

The agent closes every reply's connection itself, so after a few requests its port has
connections still closing (TIME_WAIT, seen here with `ss`). The agent is stopped with Ctrl+C and
started again at once, twice: each start must bind on its first attempt (no bind-retry line)
and answer, and each stop must end with exit status 0. Every process started here is stopped
by its pid.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile

from wine_support import PORT, ORIGIN, answers, check, finish, read_text, request, start
from wine_support import use_prefix, wait_until

ROUNDS = 3


def closing_connections():
    """How many connections on the agent's port are in TIME_WAIT, or None without `ss`."""
    try:
        out = subprocess.run(["ss", "-Htan", "state", "time-wait", f"( sport = :{PORT} )"],
                             capture_output=True, text=True, timeout=10).stdout
    except (OSError, subprocess.TimeoutExpired):
        return None
    return len([line for line in out.splitlines() if line.strip()])


def serve_and_stop(agent, app, work, round_no):
    out = os.path.join(work, f"agent-{round_no}.txt")
    p = start(["wine", agent], out, app, display=False)
    check(wait_until(lambda: answers() or p.poll() is not None, 90, 0.25) and p.poll() is None,
          f"start {round_no}: the agent answers", read_text(out)[-400:])
    console = read_text(out)
    check("Server bind attempt" not in console and "Could not start server" not in console,
          f"start {round_no}: bound on the first attempt", console[-400:])
    for _ in range(5):
        request("GET", "/health", timeout=10)
        request("GET", "/status", {"Origin": ORIGIN}, timeout=10)
    closing = closing_connections()
    if closing is not None:
        check(closing > 0, f"start {round_no}: served connections are still closing",
              f"{closing} in TIME_WAIT")
    p.send_signal(signal.SIGINT)
    try:
        rc = p.wait(timeout=30)
    except subprocess.TimeoutExpired:
        rc = None
    check(rc == 0, f"stop {round_no}: exit status 0", f"{rc}: {read_text(out)[-300:]}")


def main():
    agent_exe = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="vantorix-wine-restart-")
    use_prefix(work, display=False)
    app = os.path.join(work, "app")
    os.makedirs(app)
    shutil.copy(agent_exe, app)
    agent = os.path.join(app, os.path.basename(agent_exe))
    try:
        for round_no in range(1, ROUNDS + 1):
            serve_and_stop(agent, app, work, round_no)
        log = read_text(os.path.join(app, "vantorix_agent.log"))
        check(log.count("HTTP server loop started") == ROUNDS and "Server bind attempt" not in log,
              "the log holds one loop start per run and no bind retry", log[-600:])
    finally:
        code = finish(work)
    return code


if __name__ == "__main__":
    sys.exit(main())
