#!/usr/bin/env python3
"""Turns the raw benchmark outputs in a folder into one Markdown table."""
import json
import os
import statistics
import sys

out = sys.argv[1]


def load(name):
    path = os.path.join(out, name)
    return json.load(open(path)) if os.path.exists(path) else None


rows = []
startup = load("startup.json")
if startup:
    by = {row["label"]: row for row in startup["summary"]}
    bare, tsubu = by.get("bare"), by.get("tsubu")
    if bare and tsubu:
        for key, what in (("map_ms", "start-up to window mapped"),
                          ("settled_ms", "start-up to settled first frame")):
            if bare.get(key) and tsubu.get(key):
                rows.append((what, f"{tsubu[key]:.1f} ms", f"{bare[key]:.1f} ms (bare Qt window)",
                             f"{tsubu[key] / bare[key]:.2f}×"))
        if bare.get("rss_mb") and tsubu.get("rss_mb"):
            rows.append(("resident memory after start-up", f"{tsubu['rss_mb']:.1f} MB",
                         f"{bare['rss_mb']:.1f} MB (bare Qt window)",
                         f"{tsubu['rss_mb'] / bare['rss_mb']:.2f}×"))


def bench_rows(data, floor_name=None, names=None, compare=None):
    if not data:
        return
    medians = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") == "median":
            medians[b["run_name"]] = b["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}[b["time_unit"]]
    floor = medians.get(floor_name) if floor_name else None
    for name, ms in medians.items():
        if name == floor_name:
            continue
        label = (names or {}).get(name, name)
        against = floor and (compare is None or name in compare)
        ref = f"{floor:.4f} ms ({floor_name})" if against else ""
        ratio = f"{ms / floor:.2f}×" if against else ""
        rows.append((label, f"{ms:.4f} ms", ref, ratio))


bench_rows(load("editor.json"), "BM_FillView", {
    "BM_PencilDragEvent": "pencil drag event (view repainted)",
    "BM_RedrawEdit": "RedrawEdit of an unchanged canvas (then shown)",
    "BM_RedrawEditNewCanvas": "RedrawEdit after the whole canvas changed (view and canvas repainted)",
    "BM_ShowWholeView": "showing the whole view, nothing drawn",
    "BM_PencilDragEventCoreOnly": "pencil drag event, drawing only",
    "BM_RedrawEditCoreOnly": "RedrawEdit of an unchanged canvas, drawing only",
    "BM_RedrawEditNewCanvasCoreOnly": "RedrawEdit after the whole canvas changed, drawing only",
    "BM_SaveIcon": "saving an icon",
})
bench_rows(load("import.json"), "BM_BareScaledJpegDecode", {
    "BM_ImportJpeg6000x4000": "importing a 6000×4000 JPEG",
    "BM_ImportBmp2000x2000": "importing a 2000×2000 BMP",
    "BM_BareFullJpegDecode": "bare full-size decode of the same JPEG",
}, compare={"BM_ImportJpeg6000x4000", "BM_BareFullJpegDecode"})

mem = os.path.join(out, "memory.txt")
if os.path.exists(mem):
    vals = dict(line.split() for line in open(mem) if line.strip())
    start, after = int(vals["rss_start_kib"]), int(vals["rss_after_undo_kib"])
    rows.append((f"resident memory after {vals['undo_snapshots']} undo snapshots (offscreen window)",
                 f"{after / 1024:.1f} MiB", f"{start / 1024:.1f} MiB before", f"+{(after - start) / 1024:.1f} MiB"))

print("| measure | median | compared with | ratio |")
print("|---|---|---|---|")
for r in rows:
    print("| " + " | ".join(r) + " |")
