#!/usr/bin/python3
"""The same drum at every rate, measured on a built brakka-render: every drum at
its defaults and its extremes rendered at 44.1 to 192 kHz and compared with its
48 kHz render. The cases, the renders and the three measures are those of
tests/rates/RateTests.cpp, so the figures agree with the test's table:

  energy    the energy from 20 Hz to 18 kHz, against 48 kHz (dB)
  bands     the mean absolute difference of the third-octave bands from 63 Hz
            to 16 kHz, over the bands within 40 dB of the loudest (dB)
  aliasing  the mean dB by which the lower rate's spectrum, in 20 Hz bins up to
            18 kHz, lies above the higher's, over the bins within 60 dB of the
            loudest: energy between the partials

Each render's own spectrum is used (one transform of the whole render, as
energy per Hz), so no render is resampled. A cell beyond the limits (0.5 dB,
1 dB, and 1 dB of aliasing) is marked with a '!'. The aliasing of a case whose
noise fills the spectrum between the partials is shown in parentheses: the
test does not check it.

    scripts/rate-table.py build/tools/brakka-render
    scripts/rate-table.py --before OLD/brakka-render build/tools/brakka-render --markdown
    scripts/rate-table.py --null build/tools/brakka-render \\
        --plugin build/Brakka_artefacts/Release/VST3/Brakka.vst3 \\
        --plugin build/Brakka_artefacts/Release/LV2/Brakka.lv2

--null renders one MIDI file of every drum twice, in process and through each
--plugin bundle, at 48 and 96 kHz, and prints the largest difference between
the two renders. Renders run four at a time (--jobs); --keep DIR keeps them.
Needs python3-numpy.
"""
import argparse
import concurrent.futures
import math
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np

REFERENCE_RATE = 48000
RATES = [44100, 88200, 96000, 176400, 192000]
TOP_HZ = 18000.0
ENERGY_LIMIT, BANDS_LIMIT, ALIASING_LIMIT = 0.5, 1.0, 1.0

NOTES = {"Kick": 36, "Snare": 38, "HiHat": 42, "Wood": 43, "Rim": 37, "Clap": 39,
         "Tom": 45, "Open Hat": 46, "Crash": 49, "Ride": 51, "Cowbell": 56}

# (drum, case, settings, tonal, aliasing checked), as in tests/rates. A tonal
# case plays one hit (it plays the same every time); a noisy one plays several,
# so that chance evens out.
CASES = [
    ("Kick", "defaults", {}, True, True),
    ("Kick", "extremes", {"KICK_NOTE": 36, "KICK_NOISE": 0.25, "KICK_IMPACT": 1, "KICK_FM": 1}, False, False),
    ("Snare", "defaults", {}, False, False),
    ("Snare", "extremes", {"SNARE_NOTE": 48, "SNARE_NOISE": 0.25, "SNARE_FM": 1}, False, False),
    ("HiHat", "defaults", {}, False, False),
    ("HiHat", "extremes", {"HIHAT_NOISE": 1}, False, False),
    ("HiHat", "metal", {"HIHAT_METAL": 1, "HIHAT_TONE": 8000}, True, True),
    ("HiHat", "bright", {"HIHAT_TONE": 8000}, False, False),
    ("Wood", "defaults", {}, True, True),
    ("Wood", "extremes", {"WOOD_NOTE": 72, "WOOD_FM_RATIO_M1": 16, "WOOD_FM_RATIO_M2": 16}, True, True),
    ("Rim", "defaults", {}, False, False),
    ("Rim", "extremes", {"RIM_TUNE": 2, "RIM_TONE": 5000}, False, False),
    ("Rim", "highest", {"RIM_TUNE": 2, "RIM_OCTAVE": 2, "RIM_TONE": 5000}, False, False),
    ("Clap", "defaults", {}, False, False),
    ("Clap", "extremes", {"CLAP_TONE": 5000}, False, False),
    ("Tom", "defaults", {}, False, False),
    ("Tom", "extremes", {"TOM_TUNE": 400, "TOM_NOISE": 0.5}, False, False),
    ("Tom", "highest", {"TOM_TUNE": 400, "TOM_OCTAVE": 2, "TOM_TONE": 16000, "TOM_NOISE": 0.5}, False, False),
    ("Open Hat", "defaults", {}, False, False),
    ("Open Hat", "extremes", {"OPENHAT_METAL": 1}, True, True),
    ("Crash", "defaults", {}, False, False),
    ("Crash", "extremes", {"CRASH_TUNE": 2}, False, True),
    ("Ride", "defaults", {}, False, False),
    ("Ride", "extremes", {"RIDE_TUNE": 2}, False, True),
    ("Cowbell", "defaults", {}, True, True),
    ("Cowbell", "extremes", {"COWBELL_TUNE": 2}, True, True),
]

NOISY_HITS = 12
HIT_SPACING, FIRST_HIT, RING_OUT = 0.2, 0.05, 1.0

# 120 beats per minute at 480 ticks a beat: 960 ticks a second, so the hits
# land on whole ticks.
TICKS_PER_BEAT, TICKS_PER_SECOND = 480, 960


def write_midi(path, hits):
    """A type-0 MIDI file of note-ons (channel 1, velocity 127) at the given
    (seconds, note) pairs, as the test plays them: no note-offs."""
    def vlq(n):
        out = [n & 0x7F]
        while n > 0x7F:
            n >>= 7
            out.insert(0, (n & 0x7F) | 0x80)
        return bytes(out)

    track, now = bytearray(), 0
    track += vlq(0) + b"\xff\x51\x03" + (500000).to_bytes(3, "big")
    for seconds, note in sorted(hits):
        tick = round(seconds * TICKS_PER_SECOND)
        track += vlq(tick - now) + bytes([0x90, note, 127])
        now = tick
    track += vlq(0) + b"\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS_PER_BEAT))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)


def read_wav(path):
    """The samples of a 32-bit float WAV, as an array of frames by channels."""
    with open(path, "rb") as f:
        data = f.read()
    pos, channels, samples = 12, 1, b""
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        if cid == b"fmt ":
            channels = struct.unpack("<H", data[pos + 10:pos + 12])[0]
        elif cid == b"data":
            samples = data[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)
    return np.frombuffer(samples, dtype="<f4").reshape(-1, channels)


def render(binary, midi, out, rate, settings=(), seconds=None, tail=RING_OUT, channels=1, plugin=None):
    cmd = [binary, "--quiet", "--midi", midi, "--out", out, "--sample-rate", str(rate),
           "--channels", str(channels), "--tail", str(tail)]
    if seconds is not None:
        cmd += ["--length", repr(seconds)]
    for pid, value in settings:
        cmd += ["--set", f"{pid}={value}"]
    if plugin:
        cmd += ["--plugin", plugin]
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    return read_wav(out)


class Spectrum:
    """Energy per bin (the integral of the square over time) from one transform
    of the whole render, zero-padded to a power of two, so that the sum over a
    band compares between rates."""

    def __init__(self, audio, rate):
        x = audio[:, 0].astype(np.float64)
        size = 2
        while size < len(x):
            size *= 2
        magnitude = np.abs(np.fft.rfft(x, size))[: size // 2]
        self.energy = 2.0 * magnitude ** 2 / (size * rate)
        self.bin_hz = rate / size
        self.cumulative = np.concatenate(([0.0], np.cumsum(self.energy)))

    def between(self, low, high):
        """A bin counts where its centre falls."""
        first = math.ceil(low / self.bin_hz)
        last = min(len(self.energy), math.ceil(high / self.bin_hz))
        return float(self.cumulative[last] - self.cumulative[first]) if last > first else 0.0


def db(ratio):
    return 10.0 * math.log10(max(ratio, 1.0e-30))


def compare(reference, other, other_is_higher):
    energy = db(other.between(20.0, TOP_HZ) / reference.between(20.0, TOP_HZ))

    bands = []
    for k in range(-14, 13):
        centre = 1000.0 * 2.0 ** (k / 3.0)
        low, high = centre * 2.0 ** (-1.0 / 6.0), centre * 2.0 ** (1.0 / 6.0)
        bands.append((reference.between(low, high), other.between(low, high)))
    loudest = max(r for r, _ in bands)
    counted = [abs(db(o / r)) for r, o in bands if r > loudest * 1.0e-4]
    band_mean = sum(counted) / len(counted) if counted else 0.0

    lower, higher = (reference, other) if other_is_higher else (other, reference)
    bins, f = [], 100.0
    while f + 20.0 <= TOP_HZ:
        bins.append((lower.between(f, f + 20.0), higher.between(f, f + 20.0)))
        f += 20.0
    loudest_bin = max(h for _, h in bins)
    counted = [max(0.0, db(l / h)) for l, h in bins if h > loudest_bin * 1.0e-6]
    aliasing = sum(counted) / len(counted) if counted else 0.0
    return energy, band_mean, aliasing


def measure(binary, tmp, jobs, tag):
    """{(drum, case, rate): (energy, bands, aliasing)} for one build."""
    jobs_list = []
    for index, (drum, label, settings, tonal, _) in enumerate(CASES):
        hits = 1 if tonal else NOISY_HITS
        midi = os.path.join(tmp, f"{tag}-{index}.mid")
        write_midi(midi, [(FIRST_HIT + i * HIT_SPACING, NOTES[drum]) for i in range(hits)])
        for rate in [REFERENCE_RATE] + RATES:
            jobs_list.append((index, rate, midi, FIRST_HIT + hits * HIT_SPACING, sorted(settings.items())))

    def one(job):
        index, rate, midi, seconds, settings = job
        out = os.path.join(tmp, f"{tag}-{index}-{rate}.wav")
        return (index, rate), Spectrum(render(binary, midi, out, rate, settings, seconds), rate)

    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        spectra = dict(pool.map(one, jobs_list))

    results = {}
    for index, (drum, label, _, _, _) in enumerate(CASES):
        reference = spectra[(index, REFERENCE_RATE)]
        for rate in RATES:
            results[(drum, label, rate)] = compare(reference, spectra[(index, rate)], rate > REFERENCE_RATE)
    return results


def misses(values, checked):
    energy, bands, aliasing = values
    return abs(energy) > ENERGY_LIMIT, bands > BANDS_LIMIT, checked and aliasing > ALIASING_LIMIT


def cell(values, checked, which):
    text = f"{values[which]:+.2f}" if which == 0 else f"{values[which]:.2f}"
    if which == 2 and not checked:
        text = f"({text})"
    return text + ("!" if misses(values, checked)[which] else "")


def print_plain(results):
    print(f"{'drum':10}{'case':10}{'rate':>7}{'energy dB':>12}{'bands dB':>11}{'aliasing dB':>14}")
    for drum, label, _, _, checked in CASES:
        for rate in RATES:
            v = results[(drum, label, rate)]
            print(f"{drum:10}{label:10}{rate / 1000:7.1f}{cell(v, checked, 0):>12}"
                  f"{cell(v, checked, 1):>11}{cell(v, checked, 2):>14}")


def print_markdown(after, before, columns):
    head = "| drum | case |"
    rule = "|---|---|"
    for name in ("energy", "bands", "aliasing"):
        for rate in columns:
            head += f" {name} {rate / 1000:g} |"
            rule += "---:|"
    print(head)
    print(rule)
    for drum, label, _, _, checked in CASES:
        row = f"| {drum} | {label} |"
        for which in range(3):
            for rate in columns:
                key = (drum, label, rate)
                now = cell(after[key], checked, which)
                row += f" {cell(before[key], checked, which)} → {now} |" if before else f" {now} |"
        print(row)


def null_test(binary, plugins, tmp, jobs):
    """Two renders of one MIDI file of every drum, per place and rate."""
    midi = os.path.join(tmp, "null.mid")
    hits = []
    for bar in range(2):
        for step in range(16):
            t = bar * 2.0 + step * 0.125
            hits.append((t, NOTES["HiHat" if step % 4 else "Open Hat"]))
            if step % 4 == 0:
                hits.append((t, NOTES["Kick"]))
            if step % 8 == 4:
                hits += [(t, NOTES["Snare"]), (t, NOTES["Clap"])]
        for i, drum in enumerate(["Wood", "Rim", "Tom", "Crash", "Ride", "Cowbell"]):
            hits.append((bar * 2.0 + 0.0625 + i * 0.3125, NOTES[drum]))
    write_midi(midi, hits)

    places = [("in process", None)] + [(os.path.basename(p), p) for p in plugins]
    runs = [(name, path, rate, take) for name, path in places for rate in (48000, 96000) for take in (1, 2)]

    def one(run):
        name, path, rate, take = run
        out = os.path.join(tmp, f"null-{name.replace(' ', '_')}-{rate}-{take}.wav")
        return run, render(binary, midi, out, rate, channels=2, tail=2.0, plugin=path)

    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        audio = {(n, r, t): a for (n, _, r, t), a in pool.map(one, runs)}

    for name, _ in places:
        for rate in (48000, 96000):
            a, b = audio[(name, rate, 1)], audio[(name, rate, 2)]
            if a.shape != b.shape:
                verdict = f"different lengths ({len(a)} and {len(b)} frames)"
            else:
                largest = float(np.max(np.abs(a.astype(np.float64) - b)))
                verdict = "identical" if largest == 0.0 else f"largest difference {20 * math.log10(largest):.1f} dBFS"
            peak = float(np.max(np.abs(a)))
            print(f"{name:14}{rate / 1000:6.1f} kHz  peak {20 * math.log10(max(peak, 1e-30)):6.1f} dBFS  {verdict}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("render", help="the brakka-render to measure")
    parser.add_argument("--before", help="an earlier build's brakka-render: cells read before → after")
    parser.add_argument("--markdown", action="store_true", help="one Markdown row per drum and case")
    parser.add_argument("--columns", default="44100,96000,192000", help="the rates of the Markdown table")
    parser.add_argument("--null", action="store_true", help="the null test instead of the table")
    parser.add_argument("--plugin", action="append", default=[], help="a .vst3 or .lv2 bundle for --null")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--keep", help="keep the MIDI files and renders in this folder")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as scratch:
        tmp = args.keep or scratch
        os.makedirs(tmp, exist_ok=True)
        if args.null:
            null_test(args.render, args.plugin, tmp, args.jobs)
            return
        after = measure(args.render, tmp, args.jobs, "after" if args.before else "render")
        before = measure(args.before, tmp, args.jobs, "before") if args.before else None

    if args.markdown:
        print_markdown(after, before, [int(r) for r in args.columns.split(",")])
    else:
        if before:
            print("before:")
            print_plain(before)
            print("\nafter:")
        print_plain(after)


if __name__ == "__main__":
    sys.exit(main())
