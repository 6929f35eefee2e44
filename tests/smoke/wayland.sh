#!/usr/bin/env bash
# Starts the real editor as a native Wayland client of a headless Weston started here, with its
# own socket in a private runtime folder, and checks its first frame on a screenshot of the
# output. The editor is given a Wayland session's environment and no X display, so it must pick
# the Wayland platform by itself.
set -euo pipefail
binary=$1 app_id=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../support/stop.sh"
for tool in weston weston-screenshooter; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/setup)"; exit 1; }
done

work=$(mktemp -d)  # mode 0700, as Weston wants its runtime folder
weston_pid="" app_pid=""
cleanup() {
  stop_and_wait "$app_pid"
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null || true
  [ -n "$weston_pid" ] && wait "$weston_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for log in weston app; do
    [ -s "$work/$log.log" ] && { echo "--- $log.log (end)"; tail -n 20 "$work/$log.log"; }
  done
  exit 1
}

# One flat background and no panel, so that everything else on the output is the window.
background=203040
cat >"$work/weston.ini" <<EOF
[core]
idle-time=0
[shell]
background-color=0xff$background
panel-position=none
locking=false
animation=none
startup-animation=none
close-animation=none
focus-animation=none
EOF

export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
socket=tsubu-smoke
# --debug lets weston-screenshooter take its picture.
weston --backend=headless-backend.so --use-pixman --debug --socket="$socket" \
  --config="$work/weston.ini" --width=640 --height=560 >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
  [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
  kill -0 "$weston_pid" 2>/dev/null || fail "weston did not start"
  sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/$socket" ] || fail "no Weston socket"
export WAYLAND_DISPLAY=$socket

# A private copy, so that the settings file it writes beside itself stays in the temp folder. Its
# name is not tsubu, since Qt would fall back to the program's name for the application id, which
# WAYLAND_DEBUG's log of the requests shows.
cp "$binary" "$work/editor"
cp "$(dirname "$binary")/tsubu-decode" "$work/"
env -u DISPLAY -u QT_QPA_PLATFORM XDG_SESSION_TYPE=wayland WAYLAND_DEBUG=client HOME="$work" \
  XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" "$work/editor" >"$work/app.log" 2>&1 &
app_pid=$!

# Wait for the first picture the editor hands the compositor, then until two screenshots in a row
# agree and the shell has painted its background, and check the last.
for _ in $(seq 300); do
  grep -q 'wl_surface@[0-9]*\.attach(wl_buffer@' "$work/app.log" && break
  kill -0 "$app_pid" 2>/dev/null || fail "the editor ended early"
  sleep 0.1
done
grep -q 'wl_surface@[0-9]*\.attach(wl_buffer@' "$work/app.log" || fail "the editor drew nothing"
shots=$work/shots
prev="" status=1
for _ in $(seq 50); do
  sleep 0.2
  kill -0 "$app_pid" 2>/dev/null || fail "the editor ended early"
  rm -rf "$shots" && mkdir "$shots"
  (cd "$shots" && timeout 10 weston-screenshooter >/dev/null 2>&1) || fail "no screenshot"
  shot=$(ls "$shots"/*.png 2>/dev/null | head -n 1)
  [ -n "$shot" ] || fail "weston-screenshooter wrote no picture"
  sum=$(md5sum <"$shot")
  mv "$shot" "$work/shot.png"
  if [ "$sum" = "$prev" ]; then
    status=0
    python3 "$here/check_wayland_shot.py" "$work/shot.png" "$background" || status=$?
    [ "$status" -eq 2 ] || break
  fi
  prev=$sum
done
[ "$status" -eq 0 ] || fail "first frame"

# The compositor matches the window to $app_id.desktop by this id (its icon and name in docks).
grep -qF "set_app_id(\"$app_id\")" "$work/app.log" ||
  fail "the window's application id is not $app_id"
echo "smoke_wayland: 1 passed, 0 failed"
