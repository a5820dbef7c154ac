#!/usr/bin/env bash
# Cost of one full scan on a busy desktop: starts its own X desktop, opens 30 windows (5 of them
# owned by browsers), puts a markdown text on the clipboard, then runs full_scan_bench and
# prints the median full scan, the median of the external program runs a scan needs (timed
# alone), their ratio (target: 1.1 or less) and the process scan's cost per listed process.
# Builds nothing; prints figures only and asserts nothing.
#
# Usage: bench/full_scan_desktop.sh [BUILD_DIR] [REPETITIONS]
#   BUILD_DIR    a release build (default build/release) with the targets full_scan_bench and
#                vantorix_test_window built
#   REPETITIONS  --benchmark_repetitions (default 10)
set -Eeuo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
repetitions=${2:-10}
readonly WINDOWS=30
readonly READY_LIMIT=20 # seconds to wait for the windows and the clipboard

die() {
  echo "full_scan_desktop: $*" >&2
  exit 1
}

bench_bin=$build/bench/full_scan_bench
window_bin=$build/tests/desktop/vantorix_test_window
[ -x "$bench_bin" ] || die "no $bench_bin (build the target full_scan_bench)"
[ -x "$window_bin" ] || die "no $window_bin (build the target vantorix_test_window)"
for tool in wmctrl xclip python3; do
  command -v "$tool" >/dev/null || die "$tool is not installed (scripts/install-deps test)"
done

work=$(mktemp -d -t vantorix-scan-bench.XXXXXX)
pids=()
session=
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  if [ -n "$session" ]; then "$root/scripts/desktop-session" stop "$session" || true; fi
  rm -rf -- "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Only the three lines the session prints are taken over.
exports=$("$root/scripts/desktop-session" start)
while IFS= read -r line; do
  case "$line" in
    "export DISPLAY="* | "export XDG_RUNTIME_DIR="* | "export VANTORIX_DESKTOP_SESSION="*)
      eval "$line"
      ;;
  esac
done <<<"$exports"
session=${VANTORIX_DESKTOP_SESSION:-}
if [ -z "$session" ] || [ -z "${DISPLAY:-}" ]; then die "desktop-session printed no session"; fi

# The first windows belong to browsers, the rest to ordinary programs; a few titles name blocked
# sites, so the site rules find something, most do not.
browsers=(firefox chromium google-chrome firefox-esr brave)
browser_titles=("ChatGPT - Mozilla Firefox" "Course notes - Chromium"
  "Perplexity - Google Chrome" "Exam portal - Firefox ESR" "Lecture video - Brave")
others=(notes gedit xterm code evince telegram-desktop)
other_titles=("todo.txt - notes" "lecture-03.md - gedit" "user@host: ~/project"
  "main.cpp - project - Visual Studio Code" "syllabus.pdf - Evince" "Telegram - Study group")
mkdir -p "$work/programs"
for name in "${browsers[@]}" "${others[@]}"; do
  mkdir -p "$work/programs/$name"
  cp "$window_bin" "$work/programs/$name/$name"
done
for ((i = 0; i < WINDOWS; i++)); do
  if ((i < ${#browsers[@]})); then
    name=${browsers[i]} title=${browser_titles[i]}
  else
    k=$(((i - ${#browsers[@]}) % ${#others[@]}))
    name=${others[k]} title=${other_titles[k]}
  fi
  "$work/programs/$name/$name" --title "$title ($((i + 1)))" </dev/null >/dev/null 2>&1 &
  pids+=($!)
done

listed_windows() { wmctrl -l 2>/dev/null | grep -c ' ([0-9]*)$' || true; }
tries=$((READY_LIMIT * 10))
while (($(listed_windows) < WINDOWS)); do
  ((tries-- > 0)) || die "only $(listed_windows) of $WINDOWS windows came up"
  sleep 0.1
done

printf '%s\n' "## Answer" "" "1. Use **dynamic programming**" "2. See \`solve()\`" \
  >"$work/clipboard.md"
# -quiet keeps xclip in the foreground, so the pid noted is the clipboard's owner.
xclip -quiet -selection clipboard -t UTF8_STRING -i "$work/clipboard.md" \
  </dev/null >/dev/null 2>&1 &
pids+=($!)
tries=$((READY_LIMIT * 10))
until xclip -selection clipboard -o >/dev/null 2>&1; do
  ((tries-- > 0)) || die "xclip did not take the clipboard"
  sleep 0.1
done

# The bench writes its log beside its executable; a copy keeps the build folder clean.
mkdir -p "$work/bench"
cp "$bench_bin" "$work/bench/full_scan_bench"
echo "Desktop $DISPLAY: $(listed_windows) test windows, markdown on the clipboard"
# Repetitions of the three benchmarks are interleaved, so a change in the machine's load falls on
# all of them alike rather than on whichever ran last. The bench sizes its iterations by its own
# CPU time, which leaves out the programs it runs; a short minimum keeps the wall time sane.
(cd "$work/bench" && ./full_scan_bench --benchmark_repetitions="$repetitions" \
  --benchmark_enable_random_interleaving=true --benchmark_min_time=0.1 \
  --benchmark_report_aggregates_only=true --benchmark_format=json \
  --benchmark_out="$work/result.json" --benchmark_out_format=json >/dev/null)

python3 - "$work/result.json" "$repetitions" <<'EOF'
import json, sys

TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
rows = json.load(open(sys.argv[1]))["benchmarks"]

# A benchmark that fixes its own repetitions is named "NAME/repeats:N".
def median(name):
    for row in rows:
        run = row.get("run_name", "")
        if (run == name or run.startswith(name + "/")) and row.get("aggregate_name") == "median":
            return row
    sys.exit(f"full_scan_desktop: no median for {name} in the bench output")

scan = median("BM_FullScan")
alone = median("BM_ExternalProgramsAlone")
procs = median("BM_ScanProcesses")
scan_ms = scan["real_time"] * TO_MS[scan["time_unit"]]
alone_ms = alone["real_time"] * TO_MS[alone["time_unit"]]
procs_ms = procs["real_time"] * TO_MS[procs["time_unit"]]
listed = procs.get("processes", 0)
reps = scan.get("repetitions", "?")
if str(reps) != sys.argv[2]:
    print(f"(asked for {sys.argv[2]} repetitions; the bench fixes its own count: {reps})")

print(f"full_scan, median of {reps}:                 {scan_ms:9.2f} ms")
print(f"external programs alone, median:         {alone_ms:9.2f} ms")
print(f"ratio full_scan / programs alone:        {scan_ms / alone_ms:9.3f}   (target <= 1.1)")
print(f"scan_processes, median:                  {procs_ms:9.3f} ms for {listed:.0f} processes")
if listed:
    print(f"scan_processes per listed process:       {procs_ms * 1e3 / listed:9.2f} us")
EOF
