#!/usr/bin/env bash
# Runs bench/latency.py for a few samples on the real editor and its floor in a virtual X server
# and checks that it saw the drawing of every action, each changing the pixel it was to change.
# A program that does not draw what the actions should (the floor standing in for the editor)
# must fail the timer.
set -euo pipefail
timer=$1 binary=$2 floor=$3
. "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"
start_xvfb_in_temp

samples=3
failed=0
if ! HOME=$work XDG_STATE_HOME=$work/state timeout 120 python3 "$timer" --samples $samples --warmup 1 \
  --json "$work/latency.json" "$binary" "$floor" >"$work/out.txt" 2>&1; then
  echo "FAIL: the timer failed on the editor"; cat "$work/out.txt"; failed=$((failed + 1))
else
  python3 - "$work/latency.json" $samples <<'PY' || failed=$((failed + 1))
import json, sys
data, want = json.load(open(sys.argv[1])), int(sys.argv[2])
problems = []
for action in ("press", "drag", "line", "undo", "shift", "floor"):
    s = data["actions"].get(action)
    if not s:
        problems.append(f"{action}: not timed")
    elif len(s["samples"]) != want or s["missed"]:
        problems.append(f"{action}: {len(s['samples'])} samples, {s['missed']} missed, "
                        f"want {want}: {data['errors'][action]}")
    elif not all(t > 0 for t in s["samples"]):
        problems.append(f"{action}: samples {s['samples']} not after their events")
if problems:
    print("FAIL: " + "; ".join(problems))
    sys.exit(1)
PY
fi

if HOME=$work XDG_STATE_HOME=$work/state timeout 120 python3 "$timer" --samples 1 --warmup 0 --timeout 300 \
  --json "$work/none.json" "$floor" "$floor" >"$work/none.txt" 2>&1 ||
  ! grep -q "no drawing changed" "$work/none.txt"; then
  echo "FAIL: a program that does not draw the actions' results did not fail the timer"
  cat "$work/none.txt"; failed=$((failed + 1))
fi
echo "bench_latency_timer: $((2 - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
