#!/usr/bin/env bash
# GET /health requests per second of the Windows agent under wine beside the Linux agent's, in
# the same run and with the same load (wrk, 2 threads, 32 connections). Prints figures only.
# Usage: bench/windows_health.sh [vantorix-agent.exe] [Linux vantorix-agent] [seconds per run]
# Hold the machine's agent-port lock around it when other agents may run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
win_agent=${1:-$root/build/windows/src/vantorix-agent.exe}
linux_agent=${2:-$root/build/release/src/vantorix-agent}
seconds=${3:-10}
for tool in wrk wine curl; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps test)" >&2; exit 1; }
done
[ -f "$win_agent" ] || { echo "no Windows agent at $win_agent (scripts/build windows)" >&2; exit 1; }
[ -x "$linux_agent" ] || { echo "no Linux agent at $linux_agent (scripts/build release)" >&2; exit 1; }

work=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
export WINEDEBUG=-all
export WINEPREFIX=${WINEPREFIX:-$work/prefix}
[ -d "$WINEPREFIX" ] || DISPLAY= wineboot -i >/dev/null 2>&1

wait_health() {
  for _ in $(seq 300); do
    curl -s -o /dev/null "http://127.0.0.1:47890/health" && return 0
    sleep 0.2
  done
  echo "agent did not answer" >&2
  return 1
}
rps() {
  wrk -t2 -c32 -d"${seconds}s" "http://127.0.0.1:47890/health" | awk '/Requests\/sec/ {print $2}'
}
stop_agent() {
  kill -INT "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
}

mkdir -p "$work/win" "$work/linux/home"
cp "$win_agent" "$work/win/"
(cd "$work/win" && DISPLAY= exec wine "./$(basename "$win_agent")" >"$work/win.out" 2>&1) &
pid=$!
wait_health
win_rps=$(rps)
stop_agent

cp "$linux_agent" "$work/linux/vantorix-agent"
(cd "$work/linux" && HOME="$work/linux/home" DISPLAY= exec ./vantorix-agent >"$work/linux.out" 2>&1) &
pid=$!
wait_health
linux_rps=$(rps)
stop_agent

echo "GET /health requests/s: Windows agent under wine $win_rps, Linux agent $linux_rps"
