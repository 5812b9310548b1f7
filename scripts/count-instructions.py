#!/usr/bin/env python3
"""Counts the instructions one processBlock call takes, on average, in a
benchmark case: valgrind's callgrind collects only inside processBlock, and the
total is divided by the number of calls. Unlike a timing it does not depend on
how busy the machine is.

    scripts/count-instructions.py build/bench/brakka_bench 'groove/in_process'
"""
import glob
import os
import re
import subprocess
import sys
import tempfile

bench, case = sys.argv[1], sys.argv[2]

with tempfile.TemporaryDirectory() as tmp:
    out = os.path.join(tmp, "callgrind.out")
    subprocess.run(["valgrind", "--tool=callgrind", "--collect-atstart=no",
                    "--toggle-collect=*BrakkaAudioProcessor::processBlock(*", f"--callgrind-out-file={out}",
                    bench, f"--benchmark_filter={case}$", "--benchmark_min_time=0.2", "--benchmark_repetitions=1"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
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
print(f"{case}: {total / calls:,.0f} instructions per processBlock call ({calls} calls)")
