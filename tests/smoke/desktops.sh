#!/usr/bin/env bash
# The real editor under GNOME's compositor (mutter) or KDE's (KWin), headless, with real pointer
# and keyboard input through the compositor's own interfaces (tests/smoke/mutter_input.py and
# kwin_input.py say how, and desktop.py what is checked). Each runs inside a private session bus,
# as the unprivileged user tsubu-test when run as root (made here when missing), as a desktop
# session would.
# usage: desktops.sh mutter|kwin BINARY APP_ID; exits 77 (skipped) only when the compositor cannot
# start here.
set -euo pipefail
compositor=$1 binary=$2 app_id=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
case $compositor in
  mutter) tools=(mutter pipewire wireplumber) ;;
  kwin) tools=(kwin_wayland) ;;
  *) echo "FAIL: unknown compositor $compositor"; exit 1 ;;
esac
for tool in "${tools[@]}" dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/setup)"; exit 1; }
done
# Debian's own interpreter, which the GObject and GStreamer bindings are packaged for.
python=/usr/bin/python3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Private copies, so that everything the editor writes stays here and the user can read them.
cp "$binary" "$work/tsubu"
# its decoder beside it, where the editor looks
cp "$(dirname "$binary")/tsubu-decode" "$work/"
cp "$here/desktop.py" "$here/${compositor}_input.py" "$here/layout.py" "$TSUBU_LAYOUT" "$work/"

. "$here/../support/testuser.sh"
as_test_user "$work"
status=0
"${run[@]}" env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u DBUS_SESSION_BUS_ADDRESS \
  dbus-run-session -- "$python" "$work/${compositor}_input.py" "$work" "$app_id" || status=$?
exit "$status"
