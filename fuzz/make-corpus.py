#!/usr/bin/env python3
"""Writes the seed corpora from real saved states: make-corpus.py BRAKKA_RENDER.

States come from brakka-render --state-out: the defaults, three sets of random
values, and every parameter at the end of its range away from its default. The
XML corpus holds their text and a kit-like document. Inputs that once found a
fault are kept by hand next to these (files starting with "found-")."""
import random
import re
import subprocess
import sys
import tempfile
from pathlib import Path

here = Path(__file__).resolve().parent
render = sys.argv[1]
states, xml = here / "corpus" / "state", here / "corpus" / "xml"

listing = subprocess.run([render, "--list-params"], check=True, capture_output=True, text=True).stdout
params = []
for line in listing.splitlines():
    m = re.match(r"\s*\d+\s+(\S+)\s+.*\[(\S+) \.\. (\S+)\]\s+default (\S+)", line)
    if m:
        params.append((m.group(1), float(m.group(2)), float(m.group(3)), float(m.group(4))))

def write_state(name, settings, options=()):
    with tempfile.TemporaryDirectory() as tmp:
        args = [render, "--quiet", "--length", "0", "--tail", "0", "--out", f"{tmp}/x.wav",
                "--state-out", str(states / name), *options]
        for pid, value in settings:
            args += ["--set", f"{pid}={value:g}"]
        subprocess.run(args, check=True)
    blob = (states / name).read_bytes()
    (xml / (Path(name).stem + ".xml")).write_bytes(blob[8:].rstrip(b"\0"))

rng = random.Random(13)
write_state("defaults.state", [])
for i in range(1, 4):
    write_state(f"random-{i}.state", [(p, rng.uniform(lo, hi)) for p, lo, hi, _ in params])
write_state("all-changed.state", [(p, hi if d - lo < hi - d else lo) for p, lo, hi, d in params])
write_state("kit-b-morph.state", [("KIT_MORPH", 0.4)], ["--kit", "Tight Dry", "--kit-b", "Deep Long"])
