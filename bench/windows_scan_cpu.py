#!/usr/bin/env python3
"""CPU time of one full scan (GET /status) of the Windows agent under wine beside the Linux
agent's, in the same run on the same X desktop. Prints figures only.

Usage: bench/windows_scan_cpu.py [vantorix-agent.exe] [Linux vantorix-agent] [scans]
Run it on a desktop (scripts/desktop-session run -- ...) and under the machine's agent-port lock.

Linux: the agent's own CPU time and that of the tools it ran (wmctrl, xclip). Windows: the CPU
time of every process of the wine prefix (the agent, wineserver, wine's desktop process that
bridges the X clipboard), since a Win32 call may be served by any of them.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid, children=True):
    try:
        fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    except OSError:
        return 0.0
    ticks = int(fields[11]) + int(fields[12])  # utime, stime
    if children:
        ticks += int(fields[13]) + int(fields[14])  # waited-for children
    return ticks / TICK


def prefix_pids(prefix):
    marker = f"WINEPREFIX={prefix}".encode()
    pids = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            if marker in open(f"/proc/{name}/environ", "rb").read().split(b"\0"):
                pids.append(int(name))
        except OSError:
            pass
    return pids


def get(path, timeout=30):
    req = urllib.request.Request(f"http://127.0.0.1:47890{path}",
                                 headers={"Origin": "http://localhost:5174"})
    with urllib.request.urlopen(req, timeout=timeout) as r:
        return r.read()


def wait_up():
    for _ in range(600):
        try:
            get("/health", 2)
            return
        except OSError:
            time.sleep(0.2)
    raise SystemExit("agent did not answer")


def measure(cpu_now, scans):
    get("/status")  # warm up
    cpu0, t0 = cpu_now(), time.monotonic()
    for _ in range(scans):
        get("/status")
    return (cpu_now() - cpu0) / scans * 1000, (time.monotonic() - t0) / scans * 1000


def main():
    win_agent = sys.argv[1] if len(sys.argv) > 1 else f"{ROOT}/build/windows/src/vantorix-agent.exe"
    linux_agent = sys.argv[2] if len(sys.argv) > 2 else f"{ROOT}/build/agent/src/vantorix-agent"
    scans = int(sys.argv[3]) if len(sys.argv) > 3 else 40  # under the 60-a-minute rate limit
    if not os.environ.get("DISPLAY"):
        raise SystemExit("no DISPLAY: run on a desktop")
    work = tempfile.mkdtemp(prefix="vantorix-scan-bench-")
    env = dict(os.environ, WINEDEBUG="-all", WINEPREFIX=os.path.join(work, "prefix"))
    subprocess.run(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    subprocess.run(["wineserver", "-w"], env=env, timeout=120)
    results = {}
    try:
        for system, exe in (("Windows agent under wine", win_agent), ("Linux agent", linux_agent)):
            folder = os.path.join(work, system.split()[0])
            os.makedirs(os.path.join(folder, "home"))
            shutil.copy(exe, folder)
            local = os.path.join(folder, os.path.basename(exe))
            args = ["wine", local] if exe.endswith(".exe") else [local]
            run_env = dict(env, HOME=os.path.join(folder, "home"))
            with open(os.path.join(folder, "out.txt"), "wb") as out:
                p = subprocess.Popen(args, cwd=folder, env=run_env, stdout=out,
                                     stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
            try:
                wait_up()
                if exe.endswith(".exe"):
                    prefix = env["WINEPREFIX"]
                    cpu_now = lambda: sum(cpu_seconds(pid) for pid in prefix_pids(prefix))
                else:
                    cpu_now = lambda: cpu_seconds(p.pid)
                results[system] = measure(cpu_now, scans)
            finally:
                p.send_signal(signal.SIGINT)
                try:
                    p.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
            if exe.endswith(".exe"):
                subprocess.run(["wineserver", "-w"], env=env, timeout=120)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for system, (cpu_ms, wall_ms) in results.items():
        print(f"{system}: {cpu_ms:.1f} ms CPU and {wall_ms:.1f} ms wall time per full scan "
              f"(GET /status, mean of {scans})")


if __name__ == "__main__":
    main()
