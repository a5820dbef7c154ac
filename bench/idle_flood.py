#!/usr/bin/env python3
"""Idle-connection flood against the agent: prints figures, asserts nothing.

Holds N connections open that trickle one byte every 8 s and never finish a request, while an
exam session is active and a program named `discord` runs. Meanwhile it times GET /health (one
fresh connection each, one after another) and checks that GET /status still reports `discord`.

Usage: bench/idle_flood.py [agent] [--connections 2000] [--seconds 30] [--fd-limit N]
--fd-limit starts the agent with that soft and hard open-file limit (as `ulimit -n`).
"""
import argparse
import json
import os
import resource
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

PORT = 47890
ORIGIN = "http://localhost:5174"


def request(method, target, headers=(), body=None, timeout=15.0):
    """One request on a fresh connection; answers (status, body text)."""
    s = socket.create_connection(("127.0.0.1", PORT), timeout=timeout)
    try:
        lines = [f"{method} {target} HTTP/1.1", "Host: 127.0.0.1:47890", *headers]
        data = body.encode() if body is not None else b""
        if body is not None:
            lines.append(f"Content-Length: {len(data)}")
        s.sendall(("\r\n".join(lines) + "\r\n\r\n").encode() + data)
        raw = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            raw += chunk
        head, _, rest = raw.partition(b"\r\n\r\n")
        status = int(head.split(b" ", 2)[1]) if head else 0
        return status, rest.decode(errors="replace")
    finally:
        s.close()


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser()
    ap.add_argument("agent", nargs="?", default=os.path.join(root, "build/release/src/vantorix-agent"))
    ap.add_argument("--connections", type=int, default=2000)
    ap.add_argument("--seconds", type=float, default=30)
    ap.add_argument("--fd-limit", type=int)
    args = ap.parse_args()

    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    if hard < args.connections + 100:
        sys.exit(f"this shell may open only {hard} files")

    work = tempfile.mkdtemp()
    started = []
    try:
        os.makedirs(f"{work}/home")
        shutil.copy(args.agent, f"{work}/vantorix-agent")
        shutil.copy(shutil.which("sleep"), f"{work}/discord")
        started.append(subprocess.Popen([f"{work}/discord", "3600"]))

        def limit():
            if args.fd_limit:
                resource.setrlimit(resource.RLIMIT_NOFILE, (args.fd_limit, args.fd_limit))

        env = dict(os.environ, HOME=f"{work}/home", DISPLAY="")
        agent = subprocess.Popen(["./vantorix-agent"], cwd=work, env=env, preexec_fn=limit,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        started.append(agent)
        for _ in range(300):
            try:
                request("GET", "/health", timeout=1)
                break
            except OSError:
                time.sleep(0.1)
        status, body = request("POST", "/start", [f"Origin: {ORIGIN}", "Content-Type: application/json"],
                               json.dumps({"exam_id": "flood", "session_token": "t", "tab_id": "tab-A"}))
        print(f"session start: {status}")

        idle = []
        for _ in range(args.connections):
            idle.append(socket.create_connection(("127.0.0.1", PORT)))
        stop = threading.Event()

        def trickle():
            # One byte every 8 s on each: a request line that never ends.
            while not stop.wait(8):
                for s in idle:
                    try:
                        s.send(b"G")
                    except OSError:
                        pass

        trickler = threading.Thread(target=trickle, daemon=True)
        trickler.start()
        time.sleep(1)

        latencies, failures, status_ok, status_runs = [], 0, 0, 0
        cpu_before = cpu_seconds(agent.pid)
        end = time.monotonic() + args.seconds
        next_status = time.monotonic()
        while time.monotonic() < end:
            t0 = time.perf_counter()
            try:
                code, _ = request("GET", "/health", timeout=10)
                if code == 200:
                    latencies.append((time.perf_counter() - t0) * 1000)
                else:
                    failures += 1
            except OSError:
                failures += 1
            if time.monotonic() >= next_status:
                next_status += 2
                status_runs += 1
                try:
                    code, body = request("GET", "/status", [f"Origin: {ORIGIN}", "X-Tab-Id: tab-A"])
                    apps = json.loads(body).get("blocked_apps", []) if code == 200 else []
                    status_ok += "Discord" in apps
                except (OSError, ValueError):
                    pass
            time.sleep(0.005)
        cpu = cpu_seconds(agent.pid) - cpu_before
        stop.set()

        held = 0
        for s in idle:
            s.setblocking(False)
            try:
                held += s.recv(1, socket.MSG_PEEK) != b""
            except BlockingIOError:
                held += 1
            except OSError:
                pass
        with open(f"/proc/{agent.pid}/status") as f:
            proc = {k: v.strip() for k, v in (l.split(":", 1) for l in f if ":" in l)}

        print(f"idle connections opened: {len(idle)}, still held at the end: {held}"
              f" (agent open-file limit: {args.fd_limit or 'inherited'})")
        if latencies:
            print(f"GET /health: {len(latencies)} answered, {failures} failed; latency ms "
                  f"p50 {percentile(latencies, 50):.2f}, p99 {percentile(latencies, 99):.2f}, "
                  f"max {max(latencies):.2f} (goal p99 < 50)")
        else:
            print(f"GET /health: none answered, {failures} failed")
        print(f"GET /status reported discord in {status_ok} of {status_runs} checks")
        print(f"agent CPU over {args.seconds:.0f} s: {cpu:.2f} s; threads {proc.get('Threads')}, "
              f"VmRSS {proc.get('VmRSS')}, VmHWM {proc.get('VmHWM')}")
        with open(f"{work}/vantorix_agent.log", errors="replace") as f:
            log = f.read()
        print(f"log lines about the connection limit: {log.count('Connection limit reached')}, "
              f"about descriptors: {log.count('Out of descriptors')}")
        for s in idle:
            s.close()
    finally:
        for p in reversed(started):
            p.kill()
            p.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
