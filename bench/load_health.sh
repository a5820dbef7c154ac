#!/usr/bin/env bash
# Load figures for GET /health: requests per second with wrk against the agent and, in the same
# run, against nginx answering the same body with Connection: close (runs interleaved, so load
# from elsewhere on the machine hits both alike); each round's figures, then the median and the
# spread (lowest and highest) of agent/nginx; the load average before and after, since figures
# taken beside other work say little; then the agent's idle CPU over 30 s and its resident
# memory. Everything stays on the loopback interface. Prints figures only; asserts nothing.
# Usage: bench/load_health.sh [path of vantorix-agent] [seconds per load run] [rounds]
# With VANTORIX_PERF_OUT=FILE set, one more agent run (not counted) is recorded with
# `perf record -g` into FILE, for `perf report`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
agent=${1:-$root/build/release/src/vantorix-agent}
seconds=${2:-10}
rounds=${3:-5}
perf_out=${VANTORIX_PERF_OUT:-}
for tool in wrk nginx curl; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps test)" >&2; exit 1; }
done
[ -z "$perf_out" ] || command -v perf >/dev/null || { echo "missing perf (linux-perf)" >&2; exit 1; }
[ -x "$agent" ] || { echo "no agent at $agent (scripts/build release)" >&2; exit 1; }
case "$seconds$rounds" in *[!0-9]*) echo "seconds and rounds are whole numbers" >&2; exit 2 ;; esac
[ "$seconds" -ge 1 ] && [ "$seconds" -le 60 ] && [ "$rounds" -ge 1 ] && [ "$rounds" -le 20 ] ||
  { echo "seconds: 1 to 60, rounds: 1 to 20" >&2; exit 2; }

loadavg() { cut -d' ' -f1-3 /proc/loadavg; }
echo "load average before: $(loadavg) (1, 5, 15 min) on $(nproc) cores"

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/home" "$work/nginx"
cp "$agent" "$work/vantorix-agent"
(cd "$work" && HOME="$work/home" DISPLAY= exec ./vantorix-agent >"$work/agent.out" 2>&1) &
pids+=($!)
agent_pid=$!

nginx_port=47891
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes auto;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 4096; }
http {
  access_log off;
  keepalive_timeout 0;
  server {
    listen 127.0.0.1:$nginx_port;
    location = /health {
      default_type application/json;
      return 200 '{"status": "ok", "version": "2.1"}';
    }
  }
}
CONF
nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" -g 'daemon off;' &
pids+=($!)

ready=0
for _ in $(seq 100); do
  if curl -s -o /dev/null "http://127.0.0.1:47890/health" &&
     curl -s -o /dev/null "http://127.0.0.1:$nginx_port/health"; then ready=1; break; fi
  sleep 0.1
done
[ "$ready" = 1 ] || { echo "agent or nginx did not answer within 10 s" >&2; exit 1; }

rps() {
  # wrk's own duration bounds the run; `timeout` only guards against a hung client.
  timeout $((seconds + 30)) wrk -t2 -c32 -d"${seconds}s" "$1" | awk '/Requests\/sec/ {print $2}'
}
ratios=()
agent_all=()
nginx_all=()
for round in $(seq "$rounds"); do
  agent_rps=$(rps "http://127.0.0.1:47890/health")
  nginx_rps=$(rps "http://127.0.0.1:$nginx_port/health")
  ratio=$(awk -v a="$agent_rps" -v n="$nginx_rps" 'BEGIN { printf "%.2f", a / n }')
  ratios+=("$ratio")
  agent_all+=("$agent_rps")
  nginx_all+=("$nginx_rps")
  echo "round $round: GET /health requests/s: agent $agent_rps, nginx $nginx_rps, ratio $ratio"
done
# Median (the lower middle for an even count), lowest and highest of a list of numbers.
summary() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 }
    END { printf "median %s, spread %s to %s", v[int((NR + 1) / 2)], v[1], v[NR] }'
}
echo "agent requests/s: $(summary "${agent_all[@]}")"
echo "nginx requests/s: $(summary "${nginx_all[@]}")"
echo "agent/nginx over $rounds rounds of ${seconds} s: $(summary "${ratios[@]}") (goal 1.00 or better)"
echo "load average after: $(loadavg)"

if [ -n "$perf_out" ]; then
  perf record -q -g -p "$agent_pid" -o "$perf_out" -- sleep "$seconds" 2>/dev/null &
  perf_pid=$!
  sleep 0.5
  profiled=$(rps "http://127.0.0.1:47890/health")
  wait "$perf_pid" || true
  echo "profiled run (not counted): agent $profiled requests/s, profile in $perf_out"
fi

# Idle CPU: no requests and no session, so only the 0.5 s accept wait and the monitor's 3 s tick.
sleep 2
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$agent_pid/stat"; }
before=$(cpu)
sleep 30
after=$(cpu)
awk -v b="$before" -v a="$after" -v t="$ticks" \
  'BEGIN { printf "idle CPU over 30 s: %.3f s of CPU (%.3f%%)\n", (a - b) / t, 100 * (a - b) / t / 30 }'
grep -E 'VmRSS|VmHWM|Threads' "/proc/$agent_pid/status" | sed 's/^/agent /'
