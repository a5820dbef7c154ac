#!/usr/bin/env bash
# Fails when a file compiled into the macOS personality uses a call or flag that macOS does not
# have. That personality is built on Linux, where such code compiles and runs, so without this
# check the mistake would show only on a Mac.
# Usage: check-macos-calls.sh COMPILER STAMP EXEMPT_FROM_PROC_REGEX FILE...
# Comments are stripped first (the compiler's -fpreprocessed pass keeps everything else as
# written, macros included), so a comment that names a call is no hit.
set -uo pipefail
cxx=$1 stamp=$2 proc_exempt=$3
shift 3
linux_only='accept4|pipe2|SOCK_CLOEXEC|SOCK_NONBLOCK|MSG_NOSIGNAL|prctl|PR_SET_PDEATHSIG'
failed=0
report() {  # file, the call, why
  local file=$1 call=$2 why=$3 lines
  lines=$(grep -nF -- "$call" "$file" | grep -vE '^[0-9]+:[[:space:]]*(//|\*)' | cut -d: -f1 |
          paste -sd, -)
  echo "error: $file:${lines:-?}: $call $why" >&2
  failed=1
}
for file in "$@"; do
  if ! text=$("$cxx" -x c++ -fpreprocessed -E -P "$file" 2>&1); then
    echo "error: $file: cannot be read for the macOS call check: $text" >&2
    failed=1
    continue
  fi
  for call in $(printf '%s\n' "$text" | grep -oE "(^|[^A-Za-z0-9_])($linux_only)([^A-Za-z0-9_]|$)" |
                grep -oE "$linux_only" | sort -u); do
    report "$file" "$call" "is Linux-only: macOS has no such call or flag"
  done
  # macOS names only the calling thread, with one argument.
  if printf '%s\n' "$text" | grep -qE 'pthread_setname_np[[:space:]]*\([^;]*,'; then
    report "$file" pthread_setname_np "with two arguments is Linux-only: macOS takes the name alone"
  fi
  if [[ ! $file =~ $proc_exempt ]] && printf '%s\n' "$text" | grep -qE '"/proc(/|")'; then
    report "$file" '/proc' "does not exist on macOS"
  fi
done
if [ "$failed" != 0 ]; then
  echo "error: the macOS personality must compile on a Mac: use the portable form, or put each" \
       "system's form in a file ending in _linux.cpp or _macos.cpp" >&2
  exit 1
fi
touch "$stamp"
