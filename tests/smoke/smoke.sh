#!/usr/bin/env bash
# Starts the real editor in a virtual X server, checks its first frame on a screenshot, draws
# a line with the real pointer and checks the canvas on a second screenshot, then closes it
# with Esc (answering No to the question about the change) and expects a clean exit.
set -euo pipefail
binary=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../support/xvfb.sh"
start_xvfb_in_temp

start_editor "$binary"

settled_shot
python3 "$here/check_frame.py" "$work/shot.xwd"

# Repaints go to the X server with their pixels, not through a shared-memory image that Qt
# waits on before painting over pixels it has sent: the editor maps none of the server's.
if grep -qE 'memfd:xorg|SYSV' "/proc/$app_pid/maps"; then
  echo "FAIL: the window is shown through a shared-memory image"; exit 1
fi

# One line with the real pointer: choose the line tool, press in cell (2,3), drag to cell
# (20,12) and release. The canvas must show the line, as the edit view does.
view_x=17 view_y=53  # the edit view's drawing area in the window
cell() { echo $((view_x + 12 * $1 + 6)) $((view_y + 12 * $2 + 6)); }
xdotool mousemove --window "$win" $((8 + 32 * 3 + 16)) 20 click 1
xdotool mousemove --window "$win" $(cell 2 3) mousedown 1
for c in 5 9 14 20; do
  xdotool mousemove --window "$win" $(cell "$c" $((3 + (c - 2) / 2)))
  sleep 0.05
done
xdotool mousemove --window "$win" $(cell 20 12)
sleep 0.05
xdotool mouseup 1
settled_shot
python3 "$here/check_frame.py" "$work/shot.xwd" --line 2 3 20 12

xdotool windowfocus --sync "$win" || true
xdotool key --clearmodifiers Escape
# The line is an unsaved change: the editor asks whether to save it. Answer No with its
# mnemonic key.
box=""
for _ in $(seq 100); do
  box=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | grep -vx "$win" | head -n 1 || true)
  [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] || { echo "FAIL: no question about the change"; exit 1; }
xdotool windowfocus --sync "$box" || true
xdotool key --clearmodifiers n
status=0
for _ in $(seq 100); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$app_pid" 2>/dev/null; then echo "FAIL: Esc did not close the editor"; exit 1; fi
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; exit 1; }
echo "smoke: 3 passed, 0 failed"
