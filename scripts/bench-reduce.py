#!/usr/bin/env python3
"""Keeps what the tables and the plot read of a brakka_bench JSON file: the
run's context line, and for each case its median (or its one run) with the
times and counters. A full run is some 3,000 lines; this is a few hundred.

    scripts/bench-reduce.py bench.json docs/bench/NAME.json
"""
import json
import sys

KEPT_CONTEXT = ("date", "host_name", "num_cpus", "mhz_per_cpu", "load_avg", "library_build_type")
DROPPED = ("family_index", "per_family_instance_index", "repetitions", "repetition_index", "threads",
           "iterations", "aggregate_unit")

source, target = sys.argv[1], sys.argv[2]
data = json.load(open(source))
benchmarks = data["benchmarks"]
has_median = {b.get("run_name", b["name"]) for b in benchmarks
              if b.get("run_type") == "aggregate" and b.get("aggregate_name") == "median"}

kept = []
for b in benchmarks:
    name = b.get("run_name", b["name"])
    is_median = b.get("run_type") == "aggregate" and b.get("aggregate_name") == "median"
    if is_median or (name not in has_median and b.get("run_type") != "aggregate"):
        kept.append({k: v for k, v in b.items() if k not in DROPPED})

context = {k: v for k, v in data.get("context", {}).items() if k in KEPT_CONTEXT}
with open(target, "w") as f:
    json.dump({"context": context, "benchmarks": kept}, f, indent=1)
    f.write("\n")
