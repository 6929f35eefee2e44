#!/usr/bin/env bash
# Runs bench/startup.py once on the real editor in a virtual X server and checks what it found:
# the editor's window, its first frame drawn after the map, and its memory. A program that ends
# without a window must fail the timer.
set -euo pipefail
timer=$1 binary=$2
. "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"
start_xvfb_in_temp

# A private copy, so that the settings file it writes beside itself stays in the temp folder.
cp "$binary" "$work/tsubu"
# its decoder beside it, where the editor looks
cp "$(dirname "$binary")/tsubu-decode" "$work/"
failed=0
if ! HOME=$work XDG_STATE_HOME=$work/state timeout 60 python3 "$timer" --runs 1 --warmup 0 --quiet 300 --idle 0.2 \
  --json "$work/startup.json" "tsubu=$work/tsubu" >"$work/out.txt" 2>&1; then
  echo "FAIL: the timer failed on the editor"; cat "$work/out.txt"; failed=$((failed + 1))
else
  python3 - "$work/startup.json" <<'PY' || failed=$((failed + 1))
import json, sys
data = json.load(open(sys.argv[1]))
row = {r["label"]: r for r in data["summary"]}["tsubu"]
sample = data["samples"]["tsubu"][0]
problems = []
if row["runs"] != 1:
    problems.append(f"{row['runs']} samples, want 1")
if not 0 < row["map_ms"] < row["settled_ms"]:
    problems.append(f"map {row['map_ms']} ms, settled {row['settled_ms']} ms: "
                    "the first frame must come after the map")
if not row["rss_mb"] or row["rss_mb"] <= 0:
    problems.append(f"no resident memory: {row['rss_mb']}")
w, h = map(int, sample["size"].split("x"))
if w < 400 or h < 400:
    problems.append(f"window {sample['size']}: not the editor's")
if problems:
    print("FAIL: " + "; ".join(problems))
    sys.exit(1)
PY
fi

if timeout 60 python3 "$timer" --runs 1 --warmup 0 --timeout 10 "none=/bin/true" \
  >"$work/none.txt" 2>&1 || ! grep -q "FAILED" "$work/none.txt"; then
  echo "FAIL: a program without a window did not fail the timer"; cat "$work/none.txt"
  failed=$((failed + 1))
fi
echo "bench_startup_timer: $((2 - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
