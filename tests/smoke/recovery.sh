#!/usr/bin/env bash
# Recovery copies of the real editor in a virtual X server: the end of the session, a kill and a
# crash keep the drawing; the next start offers it (tests/smoke/recovery.py).
set -euo pipefail
binary=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

. "$here/../support/xvfb.sh"
start_xvfb "$work/xvfb.log"
python3 "$here/recovery.py" "$binary" "$work"
