#!/usr/bin/env bash
# Starts the real editor in a virtual X server, checks its first frame on a screenshot, draws
# a line with the real pointer and checks the canvas on a second screenshot, then closes it
# with Esc (answering No to the question about the change) and expects a clean exit. Then
# pictures whose names are not UTF-8 open from the command line and from a file list on the
# clipboard, and Ctrl+S saves the icon beside each under the same bytes.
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

# Esc, with nothing unsaved: the editor ends at once, asking nothing, with status 0.
close_unasked() {
  xdotool windowfocus --sync "$win" || true
  xdotool key --clearmodifiers Escape
  for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$app_pid" 2>/dev/null; then echo "FAIL: $1: Esc did not close the editor"; exit 1; fi
  status=0
  wait "$app_pid" || status=$?
  app_pid=""
  [ "$status" -eq 0 ] || { echo "FAIL: $1: exit status $status"; exit 1; }
}

# Names as Windows archives and old disks leave them: Shift_JIS (テスト), Latin-1 (café) and
# bytes no encoding reads. Each picture is one colour, 32x32, a 24-bit bitmap.
mkdir "$work/pics"
names=($'\x83\x65\x83\x58\x83\x67' $'caf\xe9' $'\xff\xfe\xc0\xaf')
colours=("200 30 40" "30 160 60" "40 60 200")
write_bmp() {
  python3 -c '
import os, struct, sys
r, g, b = map(int, sys.argv[2:5])
row = bytes((b, g, r)) * 32
pixels = row * 32
head = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, 32, 32, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
open(os.fsencode(sys.argv[1]), "wb").write(head + info + pixels)' "$@"
}
file_url() {
  python3 -c 'import os, sys, urllib.parse; print("file://" + urllib.parse.quote(os.fsencode(sys.argv[1])), end="\r\n")' "$1"
}
passed=3
for i in "${!names[@]}"; do
  name=${names[$i]} colour=${colours[$i]}
  what="name $((i + 1))"
  picture="$work/pics/$name.bmp"
  # shellcheck disable=SC2086
  write_bmp "$picture" $colour

  start_editor "$binary" "$picture"
  settled_shot
  # shellcheck disable=SC2086
  python3 "$here/check_frame.py" "$work/shot.xwd" --canvas $colour || { echo "FAIL: $what from the command line"; exit 1; }
  xdotool windowfocus --sync "$win" || true
  xdotool key --clearmodifiers ctrl+s
  for _ in $(seq 50); do [ -f "$work/pics/$name.ico" ] && break; sleep 0.1; done
  [ -f "$work/pics/$name.ico" ] || { echo "FAIL: $what: Ctrl+S wrote no icon beside the picture"; ls "$work/pics"; exit 1; }
  close_unasked "$what"
  rm "$work/pics/$name.ico"
  passed=$((passed + 1))

  start_editor "$binary"
  file_url "$picture" >"$work/list"
  xclip -selection clipboard -t text/uri-list -i "$work/list"
  xdotool windowfocus --sync "$win" || true
  xdotool key --clearmodifiers ctrl+v
  settled_shot
  # shellcheck disable=SC2086
  python3 "$here/check_frame.py" "$work/shot.xwd" --canvas $colour || { echo "FAIL: $what from the clipboard"; exit 1; }
  close_unasked "$what"
  passed=$((passed + 1))
done
if [ -n "$(ls "$work/pics" | grep -v '\.bmp$')" ]; then echo "FAIL: files other than the pictures"; ls "$work/pics"; exit 1; fi
echo "smoke: $passed passed, 0 failed"
