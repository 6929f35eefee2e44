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


def verdict(ratio, goal):
    """The goal column: the bound and whether the figure keeps it."""
    return f"≤ {goal:g}×: {'met' if ratio <= goal else 'NOT MET'}"


# Start-up goals against the bare window: the settled first frame and the memory after it.
STARTUP_GOALS = {"settled_ms": 1.05, "rss_mb": 1.05}
startup = load("startup.json")
if startup:
    by = {row["label"]: row for row in startup["summary"]}
    bare, tsubu = by.get("bare"), by.get("tsubu")
    if bare and tsubu:
        for key, what in (("map_ms", "start-up to window mapped"),
                          ("settled_ms", "start-up to settled first frame")):
            if bare.get(key) and tsubu.get(key):
                ratio = tsubu[key] / bare[key]
                rows.append((what, f"{tsubu[key]:.1f} ms", f"{bare[key]:.1f} ms (bare Qt window)",
                             f"{ratio:.2f}×",
                             verdict(ratio, STARTUP_GOALS[key]) if key in STARTUP_GOALS else ""))
        # What naming a photo adds to each program's own blank start.
        bare_photo, tsubu_photo = by.get("bare_photo"), by.get("tsubu_photo")
        if bare_photo and tsubu_photo and all(
                p.get("settled_ms") for p in (bare, tsubu, bare_photo, tsubu_photo)):
            added = tsubu_photo["settled_ms"] - tsubu["settled_ms"]
            floor = bare_photo["settled_ms"] - bare["settled_ms"]
            ratio = added / floor
            rows.append(("start-up with a 6000×4000 JPEG named, settled frame over a blank start",
                         f"+{added:.1f} ms ({tsubu_photo['settled_ms']:.1f} ms)",
                         f"+{floor:.1f} ms ({bare_photo['settled_ms']:.1f} ms, bare Qt window "
                         "decoding it scaled into its label)", f"{ratio:.2f}×",
                         verdict(ratio, 1.25)))
        if bare.get("rss_mb") and tsubu.get("rss_mb"):
            ratio = tsubu["rss_mb"] / bare["rss_mb"]
            rows.append(("resident memory after start-up", f"{tsubu['rss_mb']:.1f} MB",
                         f"{bare['rss_mb']:.1f} MB (bare Qt window)", f"{ratio:.2f}×",
                         verdict(ratio, STARTUP_GOALS["rss_mb"])))


# Goals of the edit view's rows, as a multiple of their floor.
BENCH_GOALS = {"BM_RedrawEditNewCanvas": 5}


def bench_rows(data, floor_name=None, names=None, compare=None):
    if not data:
        return
    medians = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") == "median":
            medians[b["run_name"]] = b["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}[b["time_unit"]]
    floor = medians.get(floor_name) if floor_name else None
    for name, ms in medians.items():
        if name == floor_name or name in UNDO_GOALS or name.split("/")[0] in PAIRED:
            continue
        label = (names or {}).get(name, name)
        against = floor and (compare is None or name in compare)
        ref = f"{floor:.4f} ms ({floor_name})" if against else ""
        ratio = f"{ms / floor:.2f}×" if against else ""
        goal = verdict(ms / floor, BENCH_GOALS[name]) if against and name in BENCH_GOALS else ""
        rows.append((label, f"{ms:.4f} ms", ref, ratio, goal))


# Figures shown as pairs of their own (the decoder process against the import in the editor's).
PAIRED = {"BM_DecoderJpeg6000x4000", "BM_ImportIcon32", "BM_DecoderIcon32"}


# Undo's own work has a goal rather than a floor: microseconds per push and per pop.
UNDO_GOALS = {
    "BM_UndoPush": ("undo push after a short stroke (stroke painted in the loop)", 0.020),
    "BM_UndoPop": ("undo pop less the view repaint (snapshot back on the canvas)", 0.020),
}


def goal_rows(data, goals):
    if not data:
        return
    for b in data["benchmarks"]:
        if b.get("aggregate_name") == "median" and b["run_name"] in goals:
            label, goal = goals[b["run_name"]]
            ms = b["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}[b["time_unit"]]
            rows.append((label, f"{ms:.4f} ms", f"goal ≤ {goal:.3f} ms", f"{ms / goal:.2f}× goal",
                         "met" if ms <= goal else "NOT MET"))


bench_rows(load("editor.json"), "BM_FillView", {
    "BM_PencilPressEvent": "pencil press and release (view repainted)",
    "BM_PencilDragEvent": "pencil drag event (view repainted)",
    "BM_RedrawEdit": "RedrawEdit of an unchanged canvas (then shown)",
    "BM_RedrawEditNewCanvas": "RedrawEdit after the whole canvas changed (view and canvas repainted)",
    "BM_ShowWholeView": "showing the whole view, nothing drawn",
    "BM_CopyViewIntoWindow": "copying the view once into a window-sized picture (no event loop)",
    "BM_FillViewOffBoundary": "filling the view 16 bytes off a 64-byte boundary",
    "BM_PencilPressEventCoreOnly": "pencil press and release, drawing only",
    "BM_PencilDragEventCoreOnly": "pencil drag event, drawing only",
    "BM_RedrawEditCoreOnly": "RedrawEdit of an unchanged canvas, drawing only",
    "BM_RedrawEditNewCanvasCoreOnly": "RedrawEdit after the whole canvas changed, drawing only",
    "BM_SaveIcon": "saving an icon",
    "BM_PopUndo": "undo pop with the view repaint (PopUndo)",
})
goal_rows(load("editor.json"), UNDO_GOALS)
bench_rows(load("import.json"), "BM_BareScaledJpegDecode", {
    "BM_ImportJpeg6000x4000": "importing a 6000×4000 JPEG",
    "BM_ImportBmp2000x2000": "importing a 2000×2000 BMP",
    "BM_BareFullJpegDecode": "bare full-size decode of the same JPEG",
    "BM_ImportIconWithTextChunks": "importing a 1 MB icon whose PNG has 980 compressed text chunks (goal < 1 s)",
    "BM_ImportRleBillionRows": "importing a 1 KB RLE bitmap of 1×1,000,000,000 (goal < 1 s)",
    "BM_ImportRleBillionPixelsADotARow": "importing a 1 MB RLE bitmap of 4000×250,000 (goal < 1 s)",
}, compare={"BM_ImportJpeg6000x4000", "BM_BareFullJpegDecode"})

# What the decoder process costs: the same file opened through it and imported in this process.
imports = load("import.json")
if imports:
    medians = {b["run_name"].split("/")[0]:
               b["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}[b["time_unit"]]
               for b in imports["benchmarks"] if b.get("aggregate_name") == "median"}
    if "BM_DecoderJpeg6000x4000" in medians and "BM_ImportJpeg6000x4000" in medians:
        sandboxed, here = medians["BM_DecoderJpeg6000x4000"], medians["BM_ImportJpeg6000x4000"]
        rows.append(("opening the 6000×4000 JPEG through the decoder process", f"{sandboxed:.1f} ms",
                     f"{here:.1f} ms (importing it in the editor's process)",
                     f"{sandboxed / here:.2f}×", verdict(sandboxed / here, 1.15)))
    if "BM_DecoderIcon32" in medians and "BM_ImportIcon32" in medians:
        sandboxed, here = medians["BM_DecoderIcon32"], medians["BM_ImportIcon32"]
        extra = sandboxed - here
        rows.append(("opening a 32×32 icon through the decoder process", f"{sandboxed:.2f} ms",
                     f"{here:.2f} ms (importing it in the editor's process)",
                     f"+{extra:.2f} ms", "met" if extra <= 5 else "NOT MET"))

bitmap = os.path.join(out, "bitmap.txt")
if os.path.exists(bitmap):
    vals = dict(line.split() for line in open(bitmap) if line.strip())
    side, size = vals["bitmap_side"], vals["bitmap_file_mb"]
    imported, read = float(vals["bitmap_import_ms"]), float(vals["bitmap_read_ms"])
    rows.append((f"importing a {side}×{side} 24-bit BMP ({size} MB, read in strips)",
                 f"{imported:.1f} ms", f"{read:.1f} ms (reading the file from the page cache)",
                 f"{imported / read:.2f}×", verdict(imported / read, 1.5)))
    if "bitmap_peak_above_idle_kib" in vals:
        peak = int(vals["bitmap_peak_above_idle_kib"]) / 1024
        rows.append(("peak memory of that import above idle", f"+{peak:.1f} MiB",
                     "64 MiB (goal)", f"{peak / 64:.2f}×", "met" if peak <= 64 else "NOT MET"))
    if "rle_import_ms" in vals:
        imported, read = float(vals["rle_import_ms"]), float(vals["rle_read_ms"])
        rows.append((f"importing an RLE8 bitmap of 2×{int(vals['rle_rows']):,} made of "
                     f"end-of-line codes ({vals['rle_file_mb']} MB)", f"{imported:.1f} ms",
                     f"{read:.1f} ms (reading the file from the page cache)",
                     f"{imported / read:.2f}×", verdict(imported / read, 1.5)))

recovery = os.path.join(out, "recovery.txt")
if os.path.exists(recovery):
    vals = dict(line.split() for line in open(recovery) if line.strip())
    ms = float(vals["damaged_copies_ms"])
    rows.append((f"start-up's claim, read and deletion of {vals['damaged_copies']} damaged recovery "
                 "copies", f"{ms:.1f} ms", "1000 ms (goal)", f"{ms / 1000:.2f}×",
                 "met" if ms <= 1000 else "NOT MET"))

mem = os.path.join(out, "memory.txt")
if os.path.exists(mem):
    vals = dict(line.split() for line in open(mem) if line.strip())
    start, after = int(vals["rss_start_kib"]), int(vals["rss_after_undo_kib"])
    goal_mib = 32
    rows.append((f"resident memory after {vals['undo_snapshots']} undo snapshots of short strokes "
                 "(offscreen window)", f"{after / 1024:.1f} MiB",
                 f"{start / 1024:.1f} MiB idle; goal ≤ +{goal_mib} MiB",
                 f"+{(after - start) / 1024:.1f} MiB, {(after - start) / 1024 / goal_mib:.2f}× goal",
                 "met" if (after - start) / 1024 <= goal_mib else "NOT MET"))

print("| measure | median | compared with | ratio | goal |")
print("|---|---|---|---|---|")
for r in rows:
    print("| " + " | ".join(r) + " |")

# Input-to-screen latency: a table of its own, as each action has a median and a tail.
latency = load("latency.json")
if latency:
    acts = latency["actions"]
    floor = acts["floor"]["median_ms"]
    names = {"press": "pencil press", "drag": "one pencil drag step", "line": "line release",
             "undo": "Undo key (Ctrl+Z)", "shift": "arrow-key shift",
             "floor": "floor: bare Qt widget filling one box on press"}
    # A press and a drag step are the actions a user feels most: their medians have the tighter
    # bound. Every action's 99th percentile stays within one 60 Hz frame.
    median_goal = {"press": 1.1, "drag": 1.1}
    print(f"\ninput to screen (XTest event to XDamage), {latency['samples']} samples per action; "
          "goals: median ≤ 1.1× the floor's for a press and a drag step, ≤ 1.2× for the other "
          "actions; 99th percentile ≤ 16.7 ms")
    print()
    print("| action | median | p99 | floor median | ratio | goal |")
    print("|---|---|---|---|---|---|")
    for key in ("press", "drag", "line", "undo", "shift", "floor"):
        s = acts.get(key)
        if not s or s["median_ms"] is None:
            continue
        label = names[key] + (f" ({s['missed']} missed)" if s["missed"] else "")
        ref = f"{floor:.2f} ms" if floor and key != "floor" else ""
        ratio = f"{s['median_ms'] / floor:.2f}×" if floor and key != "floor" else ""
        goal = ""
        if floor and key != "floor":
            bound = median_goal.get(key, 1.2)
            goal = (f"median ≤ {bound:g}×: {'met' if s['median_ms'] / floor <= bound else 'NOT MET'}"
                    f"; p99 ≤ 16.7 ms: {'met' if s['p99_ms'] <= 16.7 else 'NOT MET'}")
        print(f"| {label} | {s['median_ms']:.2f} ms | {s['p99_ms']:.2f} ms | {ref} | {ratio} | {goal} |")
