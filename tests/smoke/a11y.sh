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
for tool in xwd; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/setup)"; exit 1; }
done

work=$(mktemp -d)
xvfb_pid="" launcher_pid=""
cleanup() {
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
# a11y.py starts it, listening for its events first, and ends it through its close button.
cp "$binary" "$work/tsubu"
# its decoder beside it, where the editor looks
cp "$(dirname "$binary")/tsubu-decode" "$work/"
mkdir -m 700 "$work/runtime"
HOME=$work XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state XDG_RUNTIME_DIR=$work/runtime \
  QT_QPA_PLATFORM=xcb \
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$python" "$here/a11y.py" run "$work/tsubu"
echo "smoke_a11y: 4 passed, 0 failed"
