#!/usr/bin/env bash
# The per-user install from the release archive, as a student without root runs it: one command
# in the unpacked archive puts the agent under ~/.local and registers the vantorix: handler for
# this user; the agent started from there keeps its files in ~/.local/state/vantorix; the
# installed script removes everything but those files.
# Usage: user_install_test.sh <build folder>
set -euo pipefail
build=$1
# shellcheck source=agent_run.sh
source "$(dirname "$0")/agent_run.sh"

cpack -G TGZ --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null
archive=$(ls "$work"/out/vantorix-agent-*-Linux.tar.gz)
mkdir -p "$work/unpacked" "$work/home" "$work/elsewhere"
tar -xzf "$archive" -C "$work/unpacked"
top=$(ls "$work/unpacked")
home=$work/home
as_user() {
  env -i PATH=/usr/bin:/bin HOME="$home" ASAN_OPTIONS="${ASAN_OPTIONS:-}" \
      LSAN_OPTIONS="${LSAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" "$@"
}

(cd "$work/elsewhere" && as_user "$work/unpacked/$top/install-user" --autostart) ||
  fail "install-user"
lib=$home/.local/lib/vantorix
for f in vantorix-agent vantorix-protocol vantorix-tray use-xdg-state install-user; do
  [ -e "$lib/$f" ] || fail "$lib/$f missing"
done
[ "$(readlink "$home/.local/bin/vantorix-agent")" = "$lib/vantorix-agent" ] || fail "no ~/.local/bin/vantorix-agent"
[ -f "$home/.local/share/icons/hicolor/256x256/apps/vantorix-agent.png" ] || fail "no icon"
entry=$home/.local/share/applications/vantorix-agent.desktop
grep -qx "Exec=$lib/vantorix-agent %u" "$entry" || fail "the handler's entry names $(grep ^Exec "$entry")"
[ "$(as_user xdg-mime query default x-scheme-handler/vantorix)" = vantorix-agent.desktop ] ||
  fail "xdg-mime does not name the agent for vantorix:"
desktop-file-validate "$home/.config/autostart/vantorix-agent.desktop" || fail "autostart entry"

start_agent "$home" "$home/.local/bin/vantorix-agent"
start_session user-exam >/dev/null
stop_agent || true
state=$home/.local/state/vantorix
grep -q '"user-exam"' "$state/exam_data.json" || fail "no exam_data.json in $state"
[ -f "$state/vantorix_agent.log" ] || fail "no log in $state"
[ ! -e "$lib/exam_data.json" ] && [ ! -e "$lib/vantorix_agent.log" ] || fail "files beside the agent"

# Installing again replaces the programs in place.
(cd "$work/elsewhere" && as_user "$work/unpacked/$top/install-user") >/dev/null || fail "reinstall"
[ -x "$lib/vantorix-agent" ] || fail "reinstall lost the agent"
ls -a "$home/.local/lib" | grep -q '^\.vantorix' && fail "reinstall left a temporary folder"

(cd "$work/elsewhere" && as_user "$lib/install-user" --remove) || fail "install-user --remove"
for gone in "$lib" "$home/.local/bin/vantorix-agent" "$entry" \
            "$home/.config/autostart/vantorix-agent.desktop" \
            "$home/.local/share/icons/hicolor/256x256/apps/vantorix-agent.png"; do
  [ ! -e "$gone" ] && [ ! -L "$gone" ] || fail "--remove left $gone"
done
grep -q '"user-exam"' "$state/exam_data.json" || fail "--remove took the exam records"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "files written into the working folder"
echo "user install: installed, ran from ~/.local, removed; exam records kept in ~/.local/state/vantorix"
echo "user install: 1 passed, 0 failed"
