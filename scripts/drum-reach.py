#!/usr/bin/python3
"""How close each drum can come to real hits of its family: a crude search over a drum's sound parameters.

For every hit in the given folders (by default /work/shared/sounds/*/), the drums of its family (from its
file name: kick, snare, clap, hat, tom, ...) are rendered one note at a time through brakka-render, and the
distance of scripts/hit-distance.py is minimised: first random points over every sound parameter of the drum
but its level, then a coordinate search from the best of them, with a step that halves when no move helps.
It reports the best distance per hit and drum, and per family, with the number of renders used. It is a
measure of reach (which controls are missing), not a matcher: the draws are seeded, so two runs agree.

    scripts/drum-reach.py --render build/tools/brakka-render [--random 60] [--steps 90] [--jobs 4]
                          [--only PARAM_PREFIX ...] [--skip ID ...] [--start results.json] [--json out.json]

--skip leaves parameters at their defaults (to measure what a control adds, search with and without it);
--start continues each search from the best points of an earlier run's JSON.
"""

import argparse
import glob
import importlib.util
import json
import math
import os
import random
import re
import struct
import subprocess
import sys
import tempfile
from multiprocessing import Pool

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("hit_distance", os.path.join(HERE, "hit-distance.py"))
hd = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(hd)

# The drum's parameter prefix and its note, per family. A family's hits are held against each drum listed.
DRUMS = {
    "KICK": 36, "SNARE": 38, "HIHAT": 42, "WOOD": 43, "RIM": 37, "CLAP": 39, "TOM": 45,
    "OPENHAT": 46, "CRASH": 49, "RIDE": 51, "COWBELL": 56,
}
FAMILIES = [  # (family, pattern in the file name, drums)
    ("open hat", r"hat_op|open|hat_ring_2", ["OPENHAT"]),
    ("closed hat", r"hat|shake", ["HIHAT"]),
    ("kick", r"kick|trimo", ["KICK"]),
    ("snare", r"snare", ["SNARE"]),
    ("clap", r"clap", ["CLAP"]),
    ("tom", r"(^|[_-])tom|conga|ee_drum", ["TOM"]),
    ("cymbal", r"crash|ride|cymbal", ["CRASH", "RIDE"]),
    ("rim, clave", r"click|rim|clave", ["RIM"]),
    ("cowbell", r"cowbell", ["COWBELL"]),
]
PLAY_SUFFIXES = ("_TRIGGER_NOTE", "_CHOKE", "_VELOCITY", "_VEL_TONE", "_VARIATION", "_LEVEL")


def family_of(path):
    name = os.path.basename(path).lower()
    for family, pattern, drums in FAMILIES:
        if re.search(pattern, name):
            return family, drums
    return None, []


def list_params(render):
    out = subprocess.run([render, "--list-params"], capture_output=True, text=True, check=True).stdout
    params = {}
    for line in out.splitlines():
        m = re.match(r"\s*\d+\s+(\S+)\s+.*\[(\S+) \.\. (\S+)\]\s+default (\S+)", line)
        if m:
            params[m.group(1)] = (float(m.group(2)), float(m.group(3)), float(m.group(4)))
    return params


def sound_params(params, drum, skip):
    """The drum's sound parameters but its level: its prefix, without the playing controls."""
    return [p for p in params if p.startswith(drum + "_") and not p.endswith(PLAY_SUFFIXES) and p not in skip]


def to_value(lo, hi, u):
    """u in [0, 1] to a value; ranges far from zero are searched on a log scale."""
    if lo > 0 and hi / lo >= 20:
        return lo * (hi / lo) ** u
    return lo + (hi - lo) * u


def to_unit(lo, hi, v):
    if hi <= lo:
        return 0.0
    if lo > 0 and hi / lo >= 20:
        return math.log(v / lo) / math.log(hi / lo)
    return (v - lo) / (hi - lo)


def one_note_midi(path, note):
    """A format-0 MIDI file: one note at velocity 127, held 50 ms, at 120 bpm and 480 ticks a beat."""
    events = bytes([0x00, 0x90, note, 127, 0x30, 0x80, note, 0, 0x00, 0xFF, 0x2F, 0x00])
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480))
        f.write(b"MTrk" + struct.pack(">I", len(events)) + events)


class Search:
    def __init__(self, render, params, drum, names, target, workdir):
        self.render, self.params, self.drum, self.names = render, params, drum, names
        self.target = hd.mel_spectrogram(*target)
        self.midi = os.path.join(workdir, f"{drum}.mid")
        self.wav = os.path.join(workdir, f"{drum}.wav")
        one_note_midi(self.midi, DRUMS[drum])
        self.renders = 0

    def distance(self, unit):
        sets = []
        for name, u in zip(self.names, unit):
            lo, hi, _ = self.params[name]
            # Inside the range by a hair: the tool checks against the range in single precision.
            v = min(hi - 1e-6 * (hi - lo), max(lo + 1e-6 * (hi - lo), to_value(lo, hi, min(1.0, max(0.0, u)))))
            sets += ["--set", f"{name}={v:.9g}"]
        subprocess.run([self.render, self.midi, "--quiet", "--channels", "1", "--tail", "1.6", "--out", self.wav]
                       + sets, check=True, capture_output=True)
        self.renders += 1
        x, rate = hd.read_wav(self.wav)
        if not (abs(x).max() > 0):
            return 1e9
        return hd.spectrogram_distance(hd.mel_spectrogram(x, rate), self.target)

    def run(self, start, n_random, n_steps, rng):
        best = list(start)
        best_d = self.distance(best)
        for _ in range(n_random):
            u = [rng.random() for _ in self.names]
            d = self.distance(u)
            if d < best_d:
                best, best_d = u, d
        step, budget = 0.25, n_steps
        while budget > 0 and step > 0.004:
            moved = False
            for i in rng.sample(range(len(self.names)), len(self.names)):
                for sign in (1, -1):
                    if budget <= 0:
                        break
                    u = list(best)
                    u[i] = min(1.0, max(0.0, u[i] + sign * step))
                    if u[i] == best[i]:
                        continue
                    budget -= 1
                    d = self.distance(u)
                    if d < best_d:
                        best, best_d, moved = u, d, True
                        break
            if not moved:
                step /= 2
        return best_d, best


def job(args):
    path, drum, opts, start = args
    params = list_params(opts["render"])
    names = sound_params(params, drum, set(opts["skip"]))
    x, rate = hd.read_wav(path)
    rng = random.Random(f"{os.path.basename(path)}/{drum}/{opts['seed']}")
    with tempfile.TemporaryDirectory(prefix="drum-reach-") as work:
        search = Search(opts["render"], params, drum, names, (x, rate), work)
        initial = [to_unit(*params[n][:2], (start or {}).get(n, params[n][2])) for n in names]
        d, best = search.run(initial, opts["random"], opts["steps"], rng)
    values = {n: to_value(params[n][0], params[n][1], u) for n, u in zip(names, best)}
    return {"hit": path, "drum": drum, "distance": d, "renders": search.renders, "values": values}


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--render", default=os.path.join(HERE, "..", "build", "tools", "brakka-render"))
    ap.add_argument("--sounds", nargs="*", default=sorted(glob.glob("/work/shared/sounds/*/*.wav")))
    ap.add_argument("--random", type=int, default=60)
    ap.add_argument("--steps", type=int, default=90)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--seed", default="1")
    ap.add_argument("--skip", nargs="*", default=[])
    ap.add_argument("--drums", nargs="*", default=None, help="only these drums (prefixes)")
    ap.add_argument("--start", help="continue from the best values of an earlier run's JSON")
    ap.add_argument("--json", help="write every result here")
    a = ap.parse_args()

    starts = {}
    if a.start:
        for r in json.load(open(a.start)):
            starts[(r["hit"], r["drum"])] = r["values"]
    opts = {"render": a.render, "random": a.random, "steps": a.steps, "skip": a.skip, "seed": a.seed}
    jobs = []
    for path in a.sounds:
        family, drums = family_of(path)
        for drum in drums:
            if a.drums is None or drum in a.drums:
                jobs.append((path, drum, opts, starts.get((path, drum))))

    with Pool(a.jobs) as pool:
        results = pool.map(job, jobs, chunksize=1)

    by_family = {}
    for r in results:
        family, _ = family_of(r["hit"])
        print(f"{family:11s} {r['drum']:8s} {r['distance']:6.2f} dB  {r['renders']:4d} renders  "
              f"{os.path.basename(r['hit'])}")
        best = by_family.setdefault(family, {}).get(r["hit"])
        if best is None or r["distance"] < best["distance"]:
            by_family[family][r["hit"]] = r
    print()
    for family, hits in by_family.items():
        d = sorted(h["distance"] for h in hits.values())
        renders = sum(h["renders"] for h in hits.values()) // len(hits)
        print(f"{family:11s} {len(d):2d} hits  best {d[0]:5.2f}  median {d[len(d) // 2]:5.2f}  worst {d[-1]:5.2f} dB"
              f"  ({renders} renders a hit)")
    if a.json:
        json.dump(results, open(a.json, "w"), indent=1)


if __name__ == "__main__":
    sys.exit(main())
