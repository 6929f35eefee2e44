#!/usr/bin/env bash
# The real editor under a headless sway, with real pointer and keyboard input through wayvnc
# (tests/smoke/sway_input.py says what is checked). sway refuses to run as root, so as root the
# compositor and the editor run as an unprivileged user, made here when missing.
# usage: sway.sh BINARY APP_ID; exits 77 (skipped) only when sway cannot start here.
set -euo pipefail
binary=$1 app_id=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
for tool in sway swaymsg wayvnc grim python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/setup)"; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Private copies, so that everything the editor writes stays here and the user can read them.
cp "$binary" "$work/tsubu"
# its decoder beside it, where the editor looks
cp "$(dirname "$binary")/tsubu-decode" "$work/"
cp "$here/sway_input.py" "$here/rfb.py" "$here/desktop.py" "$here/layout.py" "$TSUBU_LAYOUT" \
  "$work/"

. "$here/../support/testuser.sh"
as_test_user "$work"
status=0
"${run[@]}" env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR python3 "$work/sway_input.py" \
  "$work" "$app_id" || status=$?
exit "$status"
