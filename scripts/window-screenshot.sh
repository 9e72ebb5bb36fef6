#!/usr/bin/env bash
# Runs a program with windows on the current display (normally xvfb-run's),
# waits until it shows a window, saves a picture of that window into FILE
# and ends the program.
#   scripts/window-screenshot.sh FILE PROGRAM [ARGUMENT...]
# The window is the first top-level window of at least 300x200 pixels that
# becomes viewable after the start; the picture is taken V2_SCREENSHOT_SETTLE
# seconds (3 unless set) after it appears, so that the first drawing and the
# deferred updates are done. Exit status 1 when the program ends first or
# shows no window within 60 s.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: scripts/window-screenshot.sh FILE PROGRAM [ARGUMENT...]" >&2
  exit 2
fi
shot=$1
shift

# The viewable top-level windows of at least 300x200, one identifier a line.
viewable() {
  local id
  for id in $(xwininfo -root -children 2>/dev/null | awk '/^ +0x/ {print $1}'); do
    xwininfo -id "$id" 2>/dev/null | awk -v id="$id" '
      /Width:/ {w = $2} /Height:/ {h = $2} /Map State: IsViewable/ {v = 1}
      END {if (v && w >= 300 && h >= 200) print id}'
  done
}

before=$(viewable || true)
"$@" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
window=""
for _ in $(seq 1 600); do
  for id in $(viewable || true); do
    if ! grep -qx -- "$id" <<<"$before"; then
      window=$id
      break
    fi
  done
  [ -n "$window" ] && break
  if ! kill -0 $pid 2>/dev/null; then
    echo "$1 ended before showing a window" >&2
    exit 1
  fi
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "$1 showed no window within 60 s" >&2
  exit 1
fi
sleep "${V2_SCREENSHOT_SETTLE:-3}"
import -window "$window" "$shot"
