#!/usr/bin/env bash
# The real editor in a virtual X server against what other programs can put on the clipboard:
# an SVG whose picture names a FIFO pastes without the window freezing (its own drawing on the
# canvas, nothing of the FIFO), and a clipboard owner that never answers costs one wait at most:
# SIGTERM during that wait still ends the editor, with the recovery copy of its unsaved drawing
# kept.
set -euo pipefail
binary=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
python=/usr/bin/python3  # Debian's, which has PIL (python3-pil)
. "$here/../support/xvfb.sh"
start_xvfb_in_temp
owner_pid=""
trap 'if [ -n "$owner_pid" ]; then kill "$owner_pid" 2>/dev/null || true; fi' ERR

start_editor "$binary"
settled_shot

# An SVG of one colour whose <image> names a FIFO that nobody writes.
mkfifo "$work/fifo"
cat >"$work/fifo.svg" <<SVG
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="32" height="32">
<rect width="32" height="32" fill="#ff0000"/>
<image width="32" height="32" xlink:href="file://$work/fifo"/>
<image width="32" height="32" xlink:href="$work/fifo"/>
</svg>
SVG
xclip -selection clipboard -t image/svg+xml -i "$work/fifo.svg"
xdotool windowfocus --sync "$win" || true
xdotool key --clearmodifiers ctrl+v
settled_shot
# The drawing pasted: red over the whole canvas, as the clipboard test's left half is.
PYTHONPATH=$here "$python" - "$work/shot.xwd" <<'PY'
import sys
from check_clipboard import canvas
from check_frame import read_xwd
cells = canvas(read_xwd(sys.argv[1])[2])
wrong = [(c, r) for r in range(32) for c in range(32) if cells[r][c] != (255, 0, 0)]
if wrong:
    sys.exit(f"FAIL: the SVG naming a FIFO did not paste: {len(wrong)} cells not red")
PY
kill -0 "$app_pid" || { echo "FAIL: the editor ended on the SVG naming a FIFO"; exit 1; }

# A clipboard owner that never answers, then Ctrl+V and SIGTERM while the editor waits on it.
"$python" "$here/mute_owner.py" >"$work/owner.txt" &
owner_pid=$!
for _ in $(seq 50); do grep -q owner "$work/owner.txt" 2>/dev/null && break; sleep 0.1; done
grep -q owner "$work/owner.txt" || { echo "FAIL: the mute owner did not take the clipboard"; exit 1; }
xdotool windowfocus --sync "$win" || true
xdotool key --clearmodifiers ctrl+v
sleep 0.5
kill -TERM "$app_pid"
status=""
for _ in $(seq 150); do
  kill -0 "$app_pid" 2>/dev/null || { wait "$app_pid" && status=0 || status=$?; break; }
  sleep 0.1
done
kill "$owner_pid" 2>/dev/null || true
[ -n "$status" ] || { echo "FAIL: SIGTERM did not end the editor within 15 s of a mute owner"; exit 1; }
app_pid=""
[ "$status" = 0 ] || { echo "FAIL: the editor ended with status $status"; exit 1; }
copies=$(find "$work/state/tsubu" -name 'copy-*.recovery' 2>/dev/null | wc -l)
[ "$copies" = 1 ] || { echo "FAIL: $copies recovery copies kept, want 1"; exit 1; }
echo "smoke_hostile_clipboard: 3 passed, 0 failed"
