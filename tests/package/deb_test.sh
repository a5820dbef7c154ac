#!/usr/bin/env bash
# The Debian package as dpkg and lintian see it, and its programs run as a user of the installed
# system would: unpacked into a private root, the agent started through /usr/bin/vantorix-agent
# must keep its log and exam_data.json in the user's state folder and write nothing beside
# itself.
# Usage: deb_test.sh <build folder>
set -euo pipefail
build=$1
# shellcheck source=agent_run.sh
source "$(dirname "$0")/agent_run.sh"

cmake --build "$build" --target deb-package >/dev/null
deb=$(ls "$build"/deb/vantorix-agent_*.deb)
echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
dpkg-deb --contents "$deb" | awk '{ if ($7 == "->") print $6, $7, $8; else print $6 }' | sort |
  tee "$work/contents.txt"

for path in ./usr/lib/vantorix/vantorix-agent ./usr/lib/vantorix/vantorix-protocol \
            ./usr/lib/vantorix/vantorix-tray ./usr/lib/vantorix/use-xdg-state \
            ./usr/share/applications/vantorix-agent.desktop \
            ./etc/xdg/autostart/vantorix-agent.desktop ./usr/share/doc/vantorix-agent/copyright \
            ./usr/share/icons/hicolor/256x256/apps/vantorix-agent.png; do
  grep -q "^$path\$" "$work/contents.txt" || fail "the package lacks $path"
done
grep -qx './usr/bin/vantorix-agent -> ../lib/vantorix/vantorix-agent' "$work/contents.txt" ||
  fail "no launcher /usr/bin/vantorix-agent"
grep -q '^./opt' "$work/contents.txt" && fail "files under /opt"

# Depends as dpkg-shlibdeps computed it: the libraries the programs link, with versions.
depends=$(dpkg-deb --field "$deb" Depends)
for lib in libre2-9 libsodium23 liblz4-1 libqt6widgets6 libsystemd0 libc6 xdg-utils; do
  [[ ", $depends" == *", $lib"* ]] || fail "Depends lacks $lib: $depends"
done
[[ "$depends" == *"libc6 (>= "* ]] || fail "Depends without the versions dpkg-shlibdeps gives"
[ "$(dpkg-deb --info "$deb" conffiles)" = /etc/xdg/autostart/vantorix-agent.desktop ] ||
  fail "the autostart entry is not a conffile"

root=$work/root
dpkg-deb -x "$deb" "$root"
for entry in usr/share/applications/vantorix-agent.desktop etc/xdg/autostart/vantorix-agent.desktop; do
  # Hints (two main categories) are advice; anything else is an error or a warning.
  findings=$(desktop-file-validate "$root/$entry" 2>&1 | grep -v ': hint: ' || true)
  [ -z "$findings" ] || fail "desktop-file-validate $entry: $findings"
done
grep -qx 'MimeType=x-scheme-handler/vantorix;' "$root/usr/share/applications/vantorix-agent.desktop" ||
  fail "the desktop entry does not handle vantorix:"
# The autostart entry is off as shipped.
grep -qx 'Hidden=true' "$root/etc/xdg/autostart/vantorix-agent.desktop" || fail "autostart is on"

# lintian: errors fail the test; its other findings are shown.
lintian --tag-display-limit 0 "$deb" > "$work/lintian.txt" 2>&1 || true
echo "--- lintian ---"
cat "$work/lintian.txt"
grep -q '^E: ' "$work/lintian.txt" && fail "lintian reports errors"

# The installed agent, started through the launcher by a user whose state folder is empty.
home=$work/home
mkdir -p "$home" "$work/elsewhere"
chmod -R a-w "$root/usr/lib/vantorix"
start_agent "$home" "$root/usr/bin/vantorix-agent"
started=$(start_session deb-exam)
stop_session "$started"
status=0
stop_agent || status=$?
[ "$status" -eq 0 ] || fail "agent exit status $status after Ctrl+C"

state=$home/.local/state/vantorix
grep -q "EXAM STARTED" "$state/vantorix_agent.log" || fail "no log in $state"
grep -q '"deb-exam"' "$state/exam_data.json" || fail "no exam_data.json in $state"
[ "$(stat -c %a "$state")" = 700 ] || fail "the state folder is not the user's alone"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "files written into the working folder"
ls "$root/usr/lib/vantorix" | sort | tr '\n' ' ' | grep -qx 'use-xdg-state vantorix-agent vantorix-protocol vantorix-tray ' ||
  fail "files written beside the installed programs: $(ls "$root/usr/lib/vantorix")"
echo "deb: the launched agent kept its log and exam_data.json in ~/.local/state/vantorix"
chmod -R u+w "$root"
echo "deb: 1 passed, 0 failed"
