#!/usr/bin/env bash
# Recovery copies of the real editor in a virtual X server: the end of the session, a kill and a
# crash keep the drawing; the next start offers it (tests/smoke/recovery.py).
set -euo pipefail
binary=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../support/xvfb.sh"
start_xvfb_in_temp
python3 "$here/recovery.py" "$binary" "$work"
