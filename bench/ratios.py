#!/usr/bin/env python3
"""Ratios of the benchmark figures to their floors, from Google Benchmark JSON
written with --benchmark_repetitions and --benchmark_out (medians of the repetitions).
Usage: bench/ratios.py RESULT.json"""
import json
import sys

runs = json.load(open(sys.argv[1]))["benchmarks"]
agg = {}
for b in runs:
    if b.get("run_type") == "aggregate":
        agg.setdefault(b["run_name"], {})[b["aggregate_name"]] = b


def t(name, kind="cpu_time"):
    m = agg[name]["median"]
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[m["time_unit"]]
    return m[kind] * scale


def cv(name, kind="cpu_time"):
    a = agg[name]
    if "cv" in a:
        return a["cv"][kind]
    return a["stddev"][kind] / a["mean"][kind]


def shown(seconds):
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("us", 1e-6)):
        if seconds >= scale:
            return "%.3g %s" % (seconds / scale, unit)
    return "%.3g ns" % (seconds * 1e9)


print("%-28s %12s %12s %7s %7s %12s" % ("benchmark (median of reps)", "cpu", "real", "cv cpu", "cv real",
                                        "faults/iter"))
for name in agg:
    faults = agg[name]["median"].get("faults")
    print("%-28s %12s %12s %6.1f%% %6.1f%% %12s" % (name, shown(t(name)), shown(t(name, "real_time")),
                                                  cv(name) * 100, cv(name, "real_time") * 100,
                                                  "" if faults is None else "%.0f" % faults))

rows = [
    ("BM_DrawField / BM_CopyFloor", "BM_DrawField", "BM_CopyFloor", 2.5),
    ("BM_AnimationFrame / BM_CopyFloor", "BM_AnimationFrame", "BM_CopyFloor", 1.5),
    ("BM_Parce/1000000 / BM_ReadFloor/1000000", "BM_Parce/1000000", "BM_ReadFloor/1000000", 8),
    ("BM_Parce/1000000 / BM_Parce/100000", "BM_Parce/1000000", "BM_Parce/100000", 12),
    ("BM_Check/1000000 / BM_Parce/1000000", "BM_Check/1000000", "BM_Parce/1000000", 2),
]
print()
print("%-42s %9s %9s %7s" % ("ratio", "cpu", "real", "target"))
for label, a, b, target in rows:
    if a in agg and b in agg:
        rc, rr = t(a) / t(b), t(a, "real_time") / t(b, "real_time")
        print("%-42s %9.2f %9.2f %7s  %s" % (label, rc, rr, "<= %g" % target, "met" if rc <= target else "MISSED"))
if "BM_Parce/1000000" in agg:
    m = agg["BM_Parce/1000000"]["median"]
    mbps = m.get("bytes_per_second", 0) / 1e6
    print("%-42s %9.1f %9s %7s  %s" % ("BM_Parce/1000000 MB/s (cpu)", mbps, "", ">= 150", "met" if mbps >= 150 else "MISSED"))
# Against ImageMagick: wall time (convert works in a child process) and the GIF's size.
ours, theirs = "BM_RenderGif/real_time", "BM_ImageMagickGif/real_time"
if ours in agg and theirs in agg:
    rt = t(ours, "real_time") / t(theirs, "real_time")
    print("%-42s %9s %9.2g %7s  %s" % ("BM_RenderGif / BM_ImageMagickGif", "", rt, "<= 0.2",
                                      "met" if rt <= 0.2 else "MISSED"))
    size = agg[ours]["median"]["gif_bytes"] / agg[theirs]["median"]["gif_bytes"]
    print("%-42s %9.3f %9s %7s  %s" % ("GIF bytes: ours / ImageMagick's", size, "", "<= 1.2",
                                      "met" if size <= 1.2 else "MISSED"))
# Our GIF of each sample record against gifsicle -O3 of it (BM_GifVsGifsicle/RECORD/SPEED).
skipped = {b["name"]: b.get("error_message", "") for b in runs
           if b["name"].startswith("BM_GifVsGifsicle/") and b.get("error_occurred")}
for name in [n for n in agg if n.startswith("BM_GifVsGifsicle/")] + sorted(skipped):
    if name in skipped:
        print("%-42s skipped: %s" % (name[len("BM_GifVsGifsicle/"):], skipped[name]))
        continue
    m = agg[name]["median"]
    r = m["ours_bytes"] / m["gifsicle_bytes"]
    print("%-42s %9.4f %9s %7s  %s (%d / %d bytes, %s)" % (
        name[len("BM_GifVsGifsicle/"):], r, "", "<= 1", "met" if r <= 1 else "MISSED",
        m["ours_bytes"], m["gifsicle_bytes"], shown(t(name))))
# The rules and the PGN reader: absolute figures (CPU time).
for name, counter, scale, label, target in [
        ("BM_Perft/initial/5", "nodes_per_second", 1e6, "perft(5) from the start, M nodes/s", 20),
        ("BM_PgnIndex/tal", "bytes_per_second", 1e6, "indexing 100 MB (tal.pgn), MB/s", 300),
        ("BM_PgnIndex/chesscom", "bytes_per_second", 1e6, "indexing 100 MB (chess.com), MB/s", 300)]:
    if name in agg:
        v = agg[name]["median"].get(counter, 0) / scale
        print("%-42s %9.1f %9s %7s  %s" % (label, v, "", ">= %g" % target, "met" if v >= target else "MISSED"))
