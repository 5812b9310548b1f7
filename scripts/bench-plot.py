#!/usr/bin/python3
"""Draws the cost per drum and per block size from brakka_bench's JSON output.

    build/bench/brakka_bench --benchmark_out=bench.json --benchmark_out_format=json
    /usr/bin/python3 scripts/bench-plot.py bench.json docs/performance.png

Needs matplotlib (Debian: python3-matplotlib). Uses each benchmark's median
where the run had repetitions.
"""

import json
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

TO_US = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def load(path):
    with open(path) as f:
        benchmarks = json.load(f)["benchmarks"]
    rows = {}
    for b in benchmarks:
        name = b.get("run_name", b["name"])
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        if "error_occurred" in b and b["error_occurred"]:
            continue
        rows[name] = b
    return rows


def cpu_us(b):
    return b["cpu_time"] * TO_US[b.get("time_unit", "ns")]


def main():
    rows = load(sys.argv[1])
    out = sys.argv[2] if len(sys.argv) > 2 else "performance.png"

    fig, (left, right) = plt.subplots(1, 2, figsize=(12, 4.5))

    parts = [("kick", "groove_part/kick_voice/128"), ("snare", "groove_part/snare_voice/128"),
             ("hi-hat", "groove_part/hihat_voice/128"), ("wood block", "groove_part/wood_voice/128"),
             ("global chain", "groove_part/global_chain/128")]
    names = [n for n, key in parts if key in rows]
    costs = [cpu_us(rows[key]) for n, key in parts if key in rows]
    left.bar(names, costs, color="#607d8b")
    left.set_ylabel("CPU µs per 128-sample block")
    left.set_title("Cost of each part of a groove block (48 kHz stereo)")
    for i, c in enumerate(costs):
        left.text(i, c, f"{c:.1f}", ha="center", va="bottom")

    for label, prefix, colour in [("no notes", "processBlock/idle/", "#9e9e9e"),
                                  ("kick on every beat", "processBlock/kick_every_beat/", "#e65100")]:
        points = sorted((int(k.rsplit("/", 1)[1]), cpu_us(v) / int(k.rsplit("/", 1)[1]) * 1000.0)
                        for k, v in rows.items() if k.startswith(prefix))
        if points:
            right.plot([p[0] for p in points], [p[1] for p in points], marker="o", label=label, color=colour)
    right.set_xscale("log", base=2)
    right.set_xticks([64, 128, 512])
    right.set_xticklabels(["64", "128", "512"])
    right.set_xlabel("block size (samples)")
    right.set_ylabel("CPU ns per sample")
    right.set_title("Cost per sample by block size")
    right.legend()

    fig.tight_layout()
    fig.savefig(out, dpi=100)


if __name__ == "__main__":
    main()
