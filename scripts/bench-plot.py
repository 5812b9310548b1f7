#!/usr/bin/python3
"""Draws brakka_bench's results: the cost of each part of a groove block, the
cost per sample by block size, and the worst 64-sample block, each against an
earlier run where one is given.

    build/bench/brakka_bench --benchmark_out=bench.json --benchmark_out_format=json
    /usr/bin/python3 scripts/bench-plot.py bench.json docs/performance.png [--before OLD.json]

Needs matplotlib (Debian: python3-matplotlib). Uses each benchmark's median
where the run had repetitions.
"""

import argparse
import json

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

TO_US = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
NOW_COLOUR, BEFORE_COLOUR = "#37474f", "#b0bec5"


def load(path):
    with open(path) as f:
        benchmarks = json.load(f)["benchmarks"]
    rows = {}
    for b in benchmarks:
        name = b.get("run_name", b["name"])
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        if b.get("error_occurred"):
            continue
        rows[name] = b
    return rows


def cpu_us(b):
    return b["cpu_time"] * TO_US[b.get("time_unit", "ns")]


def grouped_bars(axis, labels, now, before, before_label):
    """Bars for now, with the earlier run's beside them where it has the case."""
    positions = range(len(labels))
    width = 0.4 if before else 0.6
    if before:
        axis.bar([p - width / 2 for p in positions], [b or 0 for b in before], width, color=BEFORE_COLOUR,
                 label=before_label)
    shift = width / 2 if before else 0
    bars = axis.bar([p + shift for p in positions], now, width, color=NOW_COLOUR, label="now")
    for bar, value in zip(bars, now):
        axis.text(bar.get_x() + bar.get_width() / 2, value, f"{value:.1f}", ha="center", va="bottom", fontsize=8)
    axis.set_xticks(list(positions))
    axis.set_xticklabels(labels, fontsize=8)
    if before:
        axis.legend(fontsize=8)


def main():
    parser = argparse.ArgumentParser(description="Plot brakka_bench JSON output.")
    parser.add_argument("json_file")
    parser.add_argument("out", nargs="?", default="performance.png")
    parser.add_argument("--before", help="an earlier run's JSON, drawn beside this one")
    parser.add_argument("--before-label", default="before", help="its name in the legend")
    args = parser.parse_args()

    rows = load(args.json_file)
    before = load(args.before) if args.before else None

    fig, (left, middle, right) = plt.subplots(1, 3, figsize=(15, 4.5))

    parts = [("kick", "groove_part/kick_voice/128"), ("snare", "groove_part/snare_voice/128"),
             ("hi-hat", "groove_part/hihat_voice/128"), ("wood", "groove_part/wood_voice/128"),
             ("global", "groove_part/global_chain/128"), ("whole\ngroove", "processBlock/groove_with_echo/128"),
             ("through\nVST3", "groove/vst3/128")]
    shown = [(label, key) for label, key in parts if key in rows]
    grouped_bars(left, [label for label, _ in shown], [cpu_us(rows[key]) for _, key in shown],
                 [cpu_us(before[key]) if key in before else None for _, key in shown] if before else None,
                 args.before_label)
    left.set_ylabel("CPU µs per 128-sample block")
    left.set_title("A dense groove block and its parts (48 kHz stereo)", fontsize=10)

    for label, prefix, colour in [("no notes", "processBlock/idle/", "#9e9e9e"),
                                  ("kick on every beat", "processBlock/kick_every_beat/", "#e65100")]:
        for source, style, suffix in ([(before, ":", f" ({args.before_label})")] if before else []) + [(rows, "-", "")]:
            points = sorted((int(k.rsplit("/", 1)[1]), cpu_us(v) / int(k.rsplit("/", 1)[1]) * 1000.0)
                            for k, v in source.items() if k.startswith(prefix))
            if points:
                middle.plot([p[0] for p in points], [p[1] for p in points], style, marker="o", label=label + suffix,
                            color=colour)
    middle.set_xscale("log", base=2)
    middle.set_xticks([64, 128, 512])
    middle.set_xticklabels(["64", "128", "512"])
    middle.set_xlabel("block size (samples)")
    middle.set_ylabel("CPU ns per sample")
    middle.set_title("Cost per sample by block size", fontsize=10)
    middle.legend(fontsize=8)

    worst = [("in process", "worst_block_60s/in_process/iterations:1"),
             ("VST3", "worst_block_60s/vst3/iterations:1"),
             ("fixed work\n(control)", "worst_block_60s/control_fixed_work/iterations:1")]
    shown = [(label, key) for label, key in worst if key in rows]
    labels = [label for label, _ in shown]
    positions = range(len(shown))
    for offset, counter, colour, name in [(-0.25, "mean_fraction_of_deadline", "#90a4ae", "mean block"),
                                          (0.0, "steady_worst_fraction", NOW_COLOUR, "slowest, stalls filtered"),
                                          (0.25, "worst_fraction_of_deadline", "#c62828", "slowest as measured")]:
        values = [rows[key].get(counter, 0.0) * 100.0 for _, key in shown]
        bars = right.bar([p + offset for p in positions], values, 0.25, color=colour, label=name)
        for bar, value in zip(bars, values):
            right.text(bar.get_x() + bar.get_width() / 2, value, f"{value:.1f}", ha="center", va="bottom",
                       fontsize=7)
    right.axhline(5.0, color="#c62828", linestyle="--", linewidth=1)
    right.text(-0.45, 5.3, "5 % target", ha="left", fontsize=8, color="#c62828")
    right.set_xticks(list(positions))
    right.set_xticklabels(labels, fontsize=8)
    right.set_ylabel("% of the 64-sample deadline (1.33 ms)")
    right.set_title("Worst block over 60 s (median of passes)", fontsize=10)
    right.legend(fontsize=8)

    fig.tight_layout()
    fig.savefig(args.out, dpi=100)


if __name__ == "__main__":
    main()
