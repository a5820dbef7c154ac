#!/usr/bin/env bash
# Cost of a large clipboard: starts its own X desktop and, for each case, a fresh agent, puts
# SIZE_MB of data on the clipboard (an image: a PNG of random pixels; a text: markdown lines),
# then prints the time of GET /status (one full scan) for the first pass (the content is new and
# judged) and the median of the next passes (unchanged content), next to the time xclip alone
# takes to transfer the same bytes (`xclip -o`, median), and the agent's memory: VmRSS before
# the content, VmHWM (peak) after the passes, and the difference.
# Goals: a scan within 0.3 s of the transfer; peak no more than 64 MB above the usual memory.
# Builds nothing; prints figures only and asserts nothing.
#
# Usage: bench/clipboard_large.sh [BUILD_DIR] [SIZE_MB] [PASSES]
#   BUILD_DIR  a release build (default build/release) with vantorix-agent built
#   SIZE_MB    the clipboard's size (default 40)
#   PASSES     scans per case after the first (default 5)
set -Eeuo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
size_mb=${2:-40}
passes=${3:-5}
readonly PORT=47890
readonly READY_LIMIT=30 # seconds to wait for the agent and the clipboard

die() {
  echo "clipboard_large: $*" >&2
  exit 1
}

agent_bin=$build/src/vantorix-agent
[ -x "$agent_bin" ] || die "no $agent_bin (build the target vantorix-agent)"
for tool in xclip curl python3; do
  command -v "$tool" >/dev/null || die "$tool is not installed (scripts/install-deps test)"
done
if curl -s -o /dev/null "http://127.0.0.1:$PORT/health"; then die "port $PORT is in use"; fi

work=$(mktemp -d -t vantorix-clip-bench.XXXXXX)
agent_pid=
owner_pid=
session=
stop_pid() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
cleanup() {
  stop_pid "$owner_pid"
  stop_pid "$agent_pid"
  if [ -n "$session" ]; then "$root/scripts/desktop-session" stop "$session" || true; fi
  rm -rf -- "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

exports=$("$root/scripts/desktop-session" start)
while IFS= read -r line; do
  case "$line" in
    "export DISPLAY="* | "export XDG_RUNTIME_DIR="* | "export VANTORIX_DESKTOP_SESSION="*)
      eval "$line"
      ;;
  esac
done <<<"$exports"
session=${VANTORIX_DESKTOP_SESSION:-}
[ -n "$session" ] && [ -n "${DISPLAY:-}" ] || die "desktop-session printed no session"

python3 - "$work" "$size_mb" <<'PY'
import os, struct, sys, zlib
work, size = sys.argv[1], int(sys.argv[2]) << 20
# A PNG of random pixels, stored without compression: its size is close to SIZE_MB.
width = 2048
height = max(1, size // (width * 3 + 1))
rows = b"".join(b"\0" + os.urandom(width * 3) for _ in range(height))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(rows, 0)) + chunk(b"IEND", b""))
open(os.path.join(work, "image.png"), "wb").write(png)
line = b"## Notes\n- a point with **bold** words and `code`, then plain words to fill the line\n"
open(os.path.join(work, "text.md"), "wb").write(line * (size // len(line)))
PY

kb() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$2/status"; }
status_seconds() { curl -s -o /dev/null -w '%{time_total}' "http://127.0.0.1:$PORT/status"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

start_agent() {
  rm -rf "$work/bin" "$work/home"
  mkdir -p "$work/bin" "$work/home"
  cp "$agent_bin" "$work/bin/"
  [ -x "$build/src/vantorix-tray" ] && cp "$build/src/vantorix-tray" "$work/bin/"
  HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
    "$work/bin/vantorix-agent" </dev/null >"$work/agent.log" 2>&1 &
  agent_pid=$!
  local tries=$((READY_LIMIT * 10))
  until curl -s -o /dev/null "http://127.0.0.1:$PORT/health"; do
    ((tries-- > 0)) || die "the agent did not come up: $(tail -5 "$work/agent.log")"
    sleep 0.1
  done
}

own_clipboard() {
  local type=$1 file=$2
  stop_pid "$owner_pid"
  # -quiet keeps xclip in the foreground, so the pid noted is the clipboard's owner.
  xclip -quiet -selection clipboard -t "$type" -i "$file" </dev/null >/dev/null 2>&1 &
  owner_pid=$!
  local tries=$((READY_LIMIT * 10))
  until xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -q "$type"; do
    ((tries-- > 0)) || die "xclip did not take the clipboard"
    sleep 0.1
  done
}

seconds_of() {
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || true
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", b - a }'
}
mb() { awk -v v="$1" 'BEGIN { printf "%.1f", v / 1024 }'; }

printf '%-6s %8s %9s %11s %11s %13s %10s %9s\n' case "size MB" "xclip -o" "first scan" \
  "next scans" "VmRSS before" "VmHWM" "peak +MB"
for case in image text; do
  if [ "$case" = image ]; then file=$work/image.png type=image/png; else file=$work/text.md type=UTF8_STRING; fi
  start_agent
  own_clipboard UTF8_STRING /dev/null
  status_seconds >/dev/null
  before=$(kb VmRSS "$agent_pid")
  own_clipboard "$type" "$file"
  transfer=$(for _ in 1 2 3; do seconds_of xclip -selection clipboard -o; done | median)
  first=$(status_seconds)
  next=$(for _ in $(seq "$passes"); do status_seconds; echo; done | median)
  peak=$(kb VmHWM "$agent_pid")
  printf '%-6s %8s %8.3fs %10.3fs %10.3fs %11s MB %7s MB %9s\n' "$case" \
    "$(mb $(($(stat -c %s "$file") / 1024)))" "$transfer" "$first" "$next" \
    "$(mb "$before")" "$(mb "$peak")" "$(mb $((peak - before)))"
  stop_pid "$agent_pid"
  agent_pid=
done
