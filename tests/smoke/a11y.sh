#!/usr/bin/env bash
# The real editor as a screen reader finds it. On a private session bus (as a desktop has one)
# with its own accessibility bus and registry, started here, and in a virtual X server, the
# editor speaks AT-SPI (QT_LINUX_ACCESSIBILITY_ALWAYS_ON, as when a screen reader runs); a11y.py
# reads its tree, works a tool, a palette cell and the close button through their press actions,
# and the editor must end cleanly. Skipped (77) only where the accessibility bus cannot start.
set -euo pipefail
binary=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
python=/usr/bin/python3  # Debian's, which has pyatspi

if [ "${2:-}" != --inside ]; then
  command -v dbus-run-session >/dev/null || { echo "FAIL: dbus-run-session is not installed (scripts/setup)"; exit 1; }
  exec dbus-run-session -- bash "${BASH_SOURCE[0]}" "$binary" --inside
fi

launcher=""
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$candidate" ] && { launcher=$candidate; break; }
done
[ -n "$launcher" ] || { echo "FAIL: at-spi-bus-launcher is not installed (at-spi2-core; scripts/setup)"; exit 1; }
"$python" -c 'import pyatspi' || { echo "FAIL: pyatspi is missing (python3-pyatspi; scripts/setup)"; exit 1; }
for tool in xdotool xwd; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/setup)"; exit 1; }
done

work=$(mktemp -d)
xvfb_pid="" launcher_pid="" app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$launcher_pid" ] && kill "$launcher_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

. "$here/../support/xvfb.sh"
start_xvfb "$work/xvfb.log"

# The accessibility bus and, at once, its registry, as a desktop session starts them.
"$launcher" --launch-immediately >"$work/launcher.log" 2>&1 &
launcher_pid=$!
status=0
"$python" "$here/a11y.py" bus || status=$?
if [ "$status" -eq 77 ]; then
  echo "SKIP: the accessibility bus cannot start here"
  tail -n 20 "$work/launcher.log"
  exit 77
fi
[ "$status" -eq 0 ] || exit "$status"

# A private copy, so that the settings file it writes beside itself stays in the temp folder.
cp "$binary" "$work/tsubu"
HOME=$work XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state QT_QPA_PLATFORM=xcb \
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$work/tsubu" >"$work/app.log" 2>&1 &
app_pid=$!
timeout 30 xdotool search --sync --onlyvisible --pid "$app_pid" >/dev/null ||
  { echo "FAIL: no window"; cat "$work/app.log"; exit 1; }

"$python" "$here/a11y.py" check "$app_pid" || { tail -n 20 "$work/app.log"; exit 1; }

# The close button's press action was the last step: the editor ends, with nothing to ask.
for _ in $(seq 100); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$app_pid" 2>/dev/null; then echo "FAIL: the close button's action did not close the editor"; exit 1; fi
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; tail -n 20 "$work/app.log"; exit 1; }
echo "smoke_a11y: 4 passed, 0 failed"
