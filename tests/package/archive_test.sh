#!/usr/bin/env bash
# The release archive as a new user gets it: made by cpack, unpacked in a fresh home, the agent
# started from there (from another working folder), one exam session over HTTP, Ctrl+C. The log
# and exam_data.json must appear beside the executable and nowhere else.
# Usage: archive_test.sh <build folder> <ON|OFF: desktop components built>
set -euo pipefail
build=$1
desktop=$2
# shellcheck source=agent_run.sh
source "$(dirname "$0")/agent_run.sh"

cpack -G TGZ --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null
archive=$(ls "$work"/out/vantorix-agent-*-Linux.tar.gz)
echo "archive: $(basename "$archive"), $(du -k "$archive" | cut -f1) KiB"
tar -tzf "$archive" | sort | tee "$work/list.txt"
# The checksum file the same cpack run wrote beside the archive.
[ -f "$work/out/SHA256SUMS" ] || fail "no SHA256SUMS beside the archive"
grep -q "  $(basename "$archive")\$" "$work/out/SHA256SUMS" || fail "SHA256SUMS does not name the archive"
(cd "$work/out" && sha256sum -c SHA256SUMS) || fail "sha256sum -c SHA256SUMS"
# The browser client package, when this build packed one, beside the archive with its line.
client=$(sed -n 's/^set(CPACK_VANTORIX_CLIENT_TARBALL "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
if [ -n "$client" ]; then
  name=$(basename "$client")
  [ -f "$work/out/$name" ] || fail "no client package $name beside the archive"
  grep -q "  $name\$" "$work/out/SHA256SUMS" || fail "SHA256SUMS does not name $name"
  tar -xzOf "$work/out/$name" package/package.json | grep -q '"name": "@vantorix/agent-client"' ||
    fail "$name is not the client package"
  echo "client package: $name, $(du -k "$work/out/$name" | cut -f1) KiB"
else
  echo "no client package configured in this build"
fi
top=$(basename "$archive" .tar.gz)
want=(vantorix-agent README.md INSTALL.txt licenses/re2.txt licenses/libsodium.txt licenses/lz4.txt
      licenses/boost.txt licenses/nlohmann-json.txt)
if [ "$desktop" = ON ]; then want+=(vantorix-protocol licenses/qt6-base.txt licenses/cli11.txt); fi
for f in "${want[@]}"; do grep -qx "$top/$f" "$work/list.txt" || fail "archive lacks $f"; done

home="$work/home"
mkdir -p "$home" "$work/elsewhere"
tar -xzf "$archive" -C "$home"
dir="$home/$top"
[ -x "$dir/vantorix-agent" ] || fail "agent not executable after unpacking"

# Started as the user would, from another folder, with nothing of the developer's environment.
start_agent "$home" "$dir/vantorix-agent"
started=$(start_session archive-exam)
stop_session "$started"

status=0
stop_agent || status=$?
[ "$status" -eq 0 ] || fail "agent exit status $status after Ctrl+C"

grep -q "EXAM STARTED" "$dir/vantorix_agent.log" || fail "no log beside the executable"
grep -q '"archive-exam"' "$dir/exam_data.json" || fail "no exam_data.json beside the executable"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "files written into the working folder"
echo "archive: unpacked and ran from $top; log and exam_data.json beside the executable"
echo "archive: 1 passed, 0 failed"
