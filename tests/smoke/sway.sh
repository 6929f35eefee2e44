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
cp "$here/sway_input.py" "$here/rfb.py" "$here/desktop.py" "$work/"

# A sanitizer's suppressions file must be readable by that user too.
if [[ "${LSAN_OPTIONS:-}" =~ suppressions=([^:]*) ]] && [ -f "${BASH_REMATCH[1]}" ]; then
  cp "${BASH_REMATCH[1]}" "$work/lsan.supp"
  export LSAN_OPTIONS=${LSAN_OPTIONS/suppressions=${BASH_REMATCH[1]}/suppressions=$work/lsan.supp}
fi

run=()
if [ "$(id -u)" -eq 0 ]; then
  export PATH=$PATH:/usr/sbin:/sbin  # useradd and runuser
  user=tsubu-test
  if ! id "$user" >/dev/null 2>&1; then
    useradd --system --user-group --no-create-home --home-dir /nonexistent \
      --shell /usr/sbin/nologin "$user"
  fi
  chown -R "$user:" "$work"
  run=(runuser -u "$user" --)
fi
status=0
"${run[@]}" env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR python3 "$work/sway_input.py" \
  "$work" "$app_id" || status=$?
exit "$status"
