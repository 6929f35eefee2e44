#!/usr/bin/env bash
# The real editor and another X client sharing the clipboard in a virtual X server: xclip puts a
# PNG on it and Ctrl+V must paint it on the canvas; after a cell is painted in the key colour,
# Ctrl+C must give back a PNG of the canvas whose key-colour pixel is transparent.
set -euo pipefail
binary=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
python=/usr/bin/python3  # Debian's, which has PIL (python3-pil)
. "$here/../support/xvfb.sh"
start_xvfb_in_temp

start_editor "$binary"

check() { PYTHONPATH=$here "$python" "$here/check_clipboard.py" "$@"; }
settled_shot

# Another program copies a picture: 64x32, red on the left half, blue on the right. xclip
# stays in the background to hand it over, until another program takes the clipboard.
"$python" -c '
import sys
from PIL import Image
image = Image.new("RGB", (64, 32), (0, 0, 255))
image.paste((255, 0, 0), (0, 0, 32, 32))
image.save(sys.argv[1])' "$work/picture.png"
xclip -selection clipboard -t image/png -i "$work/picture.png"

xdotool windowfocus --sync "$win" || true
xdotool key --clearmodifiers ctrl+v
settled_shot
check pasted "$work/shot.xwd"

# A cell in the key colour: the key-colour box, then the edit view's top-left cell.
read -r key_x key_y < <(check keybox "$work/shot.xwd")
xdotool mousemove --window "$win" "$key_x" "$key_y" click 1
xdotool mousemove --window "$win" $((17 + 6)) $((53 + 6)) click 1
settled_shot

xdotool windowfocus --sync "$win" || true
xdotool key --clearmodifiers ctrl+c
targets=""
for _ in $(seq 50); do
  targets=$(timeout 5 xclip -selection clipboard -t TARGETS -o 2>/dev/null || true)
  grep -qx 'image/png' <<<"$targets" && break
  sleep 0.1
done
grep -qx 'image/png' <<<"$targets" || { echo "FAIL: no PNG on the clipboard after Ctrl+C"; exit 1; }
timeout 10 xclip -selection clipboard -t image/png -o >"$work/copied.png"
check copied "$work/shot.xwd" "$work/copied.png"
echo "smoke_clipboard: 2 passed, 0 failed"
