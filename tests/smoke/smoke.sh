#!/usr/bin/env bash
# Starts the real editor in a virtual X server, checks its first frame on a screenshot, then
# closes it with Esc and expects a clean exit.
set -euo pipefail
binary=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
xvfb_pid="" app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display number nobody uses.
for n in $(seq 90 140); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY=$display

# A private copy, so that the settings file it writes beside itself stays in the temp folder.
cp "$binary" "$work/tsubu"
HOME=$work XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=xcb "$work/tsubu" &
app_pid=$!

win=$(timeout 30 xdotool search --sync --onlyvisible --pid "$app_pid" | head -n 1)
[ -n "$win" ] || { echo "FAIL: no window"; exit 1; }

# Wait until two screenshots in a row agree: the first frame is complete.
prev=""
for _ in $(seq 50); do
  sleep 0.2
  xwd -silent -id "$win" >"$work/shot.xwd"
  sum=$(md5sum <"$work/shot.xwd")
  [ "$sum" = "$prev" ] && break
  prev=$sum
done
python3 "$here/check_frame.py" "$work/shot.xwd"

xdotool windowfocus --sync "$win" || true
xdotool key --clearmodifiers Escape
status=0
for _ in $(seq 100); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$app_pid" 2>/dev/null; then echo "FAIL: Esc did not close the editor"; exit 1; fi
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; exit 1; }
echo "smoke: 1 passed, 0 failed"
