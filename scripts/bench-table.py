#!/usr/bin/env python3
"""Turns brakka_bench's JSON output into a Markdown table.

It runs nothing itself. Produce the JSON with, for example:

    build/bench/brakka_bench --benchmark_out=bench.json --benchmark_out_format=json
    scripts/bench-table.py bench.json

With no file (or "-") it reads standard input, so the JSON printed by
--benchmark_format=json can be piped in. When the run used repetitions, each
benchmark's median is shown.
"""

import argparse
import json
import sys

TO_MICROSECONDS = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def pick_rows(benchmarks):
    """One row per benchmark, in run order: the median aggregate where there is
    one, otherwise the single iteration row."""
    order, plain, medians = [], {}, {}

    for b in benchmarks:
        name = b.get("run_name", b["name"])
        if name not in order:
            order.append(name)
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                medians[name] = b
        else:
            plain.setdefault(name, b)

    return [(name, medians.get(name) or plain.get(name)) for name in order]


def split_name(name, row):
    """The benchmark's name without its block-size argument, and the block size."""
    head, _, tail = name.rpartition("/")
    size = row.get("block_size") if row else None
    if size is None and tail.isdigit():
        size = int(tail)
    if head and tail.isdigit():
        name = head
    return name, size


def table(data):
    lines = [
        "| Benchmark | Block size | Real-time factor | µs per block (CPU) |",
        "| --- | ---: | ---: | ---: |",
    ]

    for name, row in pick_rows(data.get("benchmarks", [])):
        label, size = split_name(name, row)
        size_text = str(int(size)) if size is not None else ""

        if row is None or row.get("error_occurred"):
            message = row.get("error_message", "failed") if row else "no result"
            lines.append(f"| {label} | {size_text} | error: {message} | |")
            continue

        rtf = row.get("rtf")
        rtf_text = f"{rtf:,.1f}" if rtf is not None else "n/a"
        micros = row["cpu_time"] * TO_MICROSECONDS[row.get("time_unit", "ns")]
        lines.append(f"| {label} | {size_text} | {rtf_text} | {micros:,.2f} |")

    return "\n".join(lines)


def worst_block_table(data):
    """The worst-block cases' own figures, as percentages of the 64-sample deadline."""
    columns = [("mean_fraction_of_deadline", "Mean block"),
               ("steady_worst_fraction", "Slowest block, stalls filtered"),
               ("worst_fraction_of_deadline", "Slowest block as measured"),
               ("worst_wall_fraction_of_deadline", "Same, wall clock"),
               ("first_pass_worst_fraction", "Slowest in the first pass")]
    rows = [(name, row) for name, row in pick_rows(data.get("benchmarks", []))
            if name.startswith("worst_block_60s/") and row and not row.get("error_occurred")]
    if not rows:
        return ""

    lines = ["| Worst-block case | " + " | ".join(title for _, title in columns) + " |",
             "| --- |" + " ---: |" * len(columns)]
    for name, row in rows:
        label = name.split("/iterations")[0]
        cells = [f"{row[key] * 100.0:.2f} %" if key in row else "—" for key, _ in columns]
        lines.append(f"| {label} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


def context_line(data):
    c = data.get("context", {})
    parts = []
    if "date" in c:
        parts.append(c["date"])
    if "num_cpus" in c:
        mhz = c.get("mhz_per_cpu")
        parts.append(f"{c['num_cpus']} CPUs" + (f" at {mhz} MHz" if mhz else ""))
    if "load_avg" in c:
        parts.append("load average " + ", ".join(f"{x:.2f}" for x in c["load_avg"]))
    return "; ".join(parts)


def main():
    parser = argparse.ArgumentParser(description="Markdown table from brakka_bench JSON output.")
    parser.add_argument("json_file", nargs="?", default="-", help="JSON file (default: standard input)")
    parser.add_argument("--context", action="store_true",
                        help="add a line with the run's date, CPUs and load below the table")
    args = parser.parse_args()

    try:
        if args.json_file == "-":
            data = json.load(sys.stdin)
        else:
            with open(args.json_file, encoding="utf-8") as f:
                data = json.load(f)
    except (OSError, json.JSONDecodeError) as e:
        print(f"bench-table: error: cannot read benchmark JSON: {e}", file=sys.stderr)
        return 1

    if not data.get("benchmarks"):
        print("bench-table: error: the JSON holds no benchmarks", file=sys.stderr)
        return 1

    print(table(data))
    worst = worst_block_table(data)
    if worst:
        print()
        print(worst)
    if args.context:
        print()
        print(f"_Run: {context_line(data)}._")
    return 0


if __name__ == "__main__":
    sys.exit(main())
