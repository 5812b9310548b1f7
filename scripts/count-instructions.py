#!/usr/bin/env python3
"""Counts the instructions one processBlock call takes, on average, in a
benchmark case: valgrind's callgrind collects only inside processBlock, and the
total is divided by the number of calls. Unlike a timing it does not depend on
how busy the machine is.

    scripts/count-instructions.py build/bench/brakka_bench 'groove/in_process'

With --steady (for the processBlock/... cases) the case is run twice, for 1,000
and 3,000 timed blocks (BRAKKA_BENCH_BLOCKS), and the difference is divided by
2,000: the cost of a block in the case's steady state, without the blocks its
set-up plays (the idle cases first play until every voice sleeps).
"""
import glob
import os
import re
import subprocess
import sys
import tempfile

args = [a for a in sys.argv[1:] if a != "--steady"]
steady = "--steady" in sys.argv[1:]
bench, case = args[0], args[1]


def count(minTime, blocks=None):
    """Instructions inside processBlock, and the number of calls, for one run."""
    env = dict(os.environ)
    if blocks:
        env["BRAKKA_BENCH_BLOCKS"] = str(blocks)
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--collect-atstart=no",
                        "--toggle-collect=*BrakkaAudioProcessor::processBlock(*", f"--callgrind-out-file={out}",
                        bench, f"--benchmark_filter={case}(/iterations:[0-9]+)?$", f"--benchmark_min_time={minTime}",
                        "--benchmark_repetitions=1"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        text = open(out).read()

    total = int(re.search(r"^summary:\s+(\d+)", text, re.M).group(1))

    # The id callgrind gives processBlock, then every call made to it.
    names = dict(re.findall(r"^c?fn=\((\d+)\) (.*)$", text, re.M))
    ids = {i for i, n in names.items() if re.search(r"BrakkaAudioProcessor::processBlock\(juce::AudioBuffer<float>", n)}
    calls, current = 0, None
    for line in text.splitlines():
        m = re.match(r"^cfn=\((\d+)\)", line)
        if m:
            current = m.group(1)
        elif line.startswith("calls=") and current in ids:
            calls += int(line.split()[0][6:])
            current = None

    if calls == 0:
        sys.exit("no processBlock calls counted")
    return total, calls


if steady:
    shortTotal, shortCalls = count(0.2, 1000)
    longTotal, longCalls = count(0.2, 3000)
    if longCalls - shortCalls != 2000:
        sys.exit(f"expected 2000 more calls in the longer run, counted {longCalls - shortCalls}")
    perCall = (longTotal - shortTotal) / (longCalls - shortCalls)
    print(f"{case}: {perCall:,.0f} instructions per processBlock call in the steady state "
          f"({longCalls - shortCalls} calls more in the longer run)")
else:
    total, calls = count(0.2)
    print(f"{case}: {total / calls:,.0f} instructions per processBlock call ({calls} calls)")
