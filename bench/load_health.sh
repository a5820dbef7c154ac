#!/usr/bin/env bash
# Load figures for GET /health: requests per second with wrk against the agent and, in the same
# run, against nginx answering the same body with Connection: close (runs interleaved, so load
# from elsewhere on the machine hits both alike); then the agent's idle CPU over 30 s and its
# resident memory. Prints figures only; asserts nothing.
# Usage: bench/load_health.sh [path of vantorix-agent] [seconds per load run] [rounds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
agent=${1:-$root/build/release/src/vantorix-agent}
seconds=${2:-10}
rounds=${3:-3}
for tool in wrk nginx; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps test)" >&2; exit 1; }
done
[ -x "$agent" ] || { echo "no agent at $agent (scripts/build release)" >&2; exit 1; }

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

for _ in $(seq 100); do
  if curl -s -o /dev/null "http://127.0.0.1:47890/health" &&
     curl -s -o /dev/null "http://127.0.0.1:$nginx_port/health"; then break; fi
  sleep 0.1
done

rps() {
  wrk -t2 -c32 -d"${seconds}s" "$1" | awk '/Requests\/sec/ {print $2}'
}
ratios=()
for round in $(seq "$rounds"); do
  agent_rps=$(rps "http://127.0.0.1:47890/health")
  nginx_rps=$(rps "http://127.0.0.1:$nginx_port/health")
  ratio=$(awk -v a="$agent_rps" -v n="$nginx_rps" 'BEGIN { printf "%.2f", a / n }')
  ratios+=("$ratio")
  echo "round $round: GET /health requests/s: agent $agent_rps, nginx $nginx_rps, ratio $ratio"
done
median=$(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
echo "median ratio agent/nginx: $median (goal 1.00 or better)"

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
