# Shared by the package tests (sourced): a work folder removed at exit, a failure that shows the
# agent's console, and the installed agent run as a user would run it.

work=$(mktemp -d)
agent_pid=""
cleanup() {
  if [ -n "$agent_pid" ] && kill -0 "$agent_pid" 2>/dev/null; then kill -9 "$agent_pid"; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$work/console.txt" ] && cat "$work/console.txt" >&2; exit 1; }

origin="Origin: http://localhost:5174"

# start_agent HOME PROGRAM: started from another folder ($work/elsewhere), with nothing of the
# developer's environment, its console in $work/console.txt; returns once it answers /health.
start_agent() {
  local home=$1 program=$2
  mkdir -p "$work/elsewhere"
  (cd "$work/elsewhere" && exec env -i PATH=/usr/bin:/bin HOME="$home" \
     ASAN_OPTIONS="${ASAN_OPTIONS:-}" LSAN_OPTIONS="${LSAN_OPTIONS:-}" \
     UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" "$program" >"$work/console.txt" 2>&1) &
  agent_pid=$!
  for _ in $(seq 300); do
    curl -sf http://127.0.0.1:47890/health >/dev/null 2>&1 && return 0
    kill -0 "$agent_pid" 2>/dev/null || fail "agent ended at start-up"
    sleep 0.1
  done
}

# start_session EXAM_ID: starts an exam session and prints its reply.
start_session() {
  curl -sf -X POST -H "$origin" -H 'Content-Type: application/json' \
    -d "{\"exam_id\": \"$1\", \"session_token\": \"t1\"}" http://127.0.0.1:47890/start ||
    fail "POST /start"
}

# stop_session START_REPLY: stops the session that reply started.
stop_session() {
  local secret
  secret=$(printf '%s' "$1" | sed -n 's/.*"secret": "\([0-9a-f]*\)".*/\1/p')
  [ ${#secret} -eq 64 ] || fail "no secret in $1"
  curl -sf -X POST -H "$origin" -H "X-Agent-Secret: $secret" http://127.0.0.1:47890/stop |
    grep -q '"stopped": true' || fail "POST /stop"
}

# stop_agent: Ctrl+C, then waits; returns the agent's exit status.
stop_agent() {
  local status=0
  kill -INT "$agent_pid"
  wait "$agent_pid" || status=$?
  agent_pid=""
  return "$status"
}
