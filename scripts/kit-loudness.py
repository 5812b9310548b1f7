#!/usr/bin/python3
"""Prints the integrated loudness (ITU-R BS.1770, with libebur128) and the sample peak of every factory kit
on the whole kit's groove and on dense playing, every note at velocity 127, and the spread between the
loudest and the quietest kit. The kit tests hold the same limits (tests/kits/KitLoudnessTests.cpp).

usage: scripts/kit-loudness.py [build/tools/brakka-render]
"""

import ctypes
import math
import os
import subprocess
import sys
import tempfile

RATE = 48000
GROOVES = ("full", "dense")


def read_float_wav(path):
    """The channels of a 32-bit float WAV as written by brakka-render: (channel count, interleaved floats)."""
    data = open(path, "rb").read()
    pos, channels, samples = 12, 1, b""
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], int.from_bytes(data[pos + 4:pos + 8], "little")
        body = data[pos + 8:pos + 8 + size]
        if chunk == b"fmt ":
            channels = int.from_bytes(body[2:4], "little")
        elif chunk == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    return channels, samples


def loudness(path):
    """Integrated loudness in LUFS and sample peak in dBFS of a brakka-render WAV."""
    lib = ctypes.CDLL("libebur128.so.1")
    lib.ebur128_init.restype = ctypes.c_void_p
    lib.ebur128_init.argtypes = [ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    lib.ebur128_add_frames_float.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
    lib.ebur128_loudness_global.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_double)]
    lib.ebur128_destroy.argtypes = [ctypes.POINTER(ctypes.c_void_p)]

    channels, samples = read_float_wav(path)
    mode_i = (1 << 2) | (1 << 0)  # EBUR128_MODE_I
    state = ctypes.c_void_p(lib.ebur128_init(channels, RATE, mode_i))
    lib.ebur128_add_frames_float(state, samples, len(samples) // (4 * channels))
    lufs = ctypes.c_double()
    lib.ebur128_loudness_global(state, ctypes.byref(lufs))
    lib.ebur128_destroy(ctypes.byref(state))

    floats = memoryview(samples).cast("f")
    peak = max((abs(x) for x in floats), default=0.0)
    return lufs.value, 20 * math.log10(peak) if peak > 0 else -200.0


def render(renderer, kit, groove, out, extra=()):
    subprocess.run([renderer, "--quiet", "--kit", kit, "--groove", groove, "--velocity", "127", "--sample-rate",
                    str(RATE), "--out", out, *extra], check=True)


def kit_names(renderer):
    listing = subprocess.run([renderer, "--list-kits"], check=True, capture_output=True, text=True).stdout
    return [line[:18].strip() for line in listing.splitlines() if line.strip()]


def main():
    renderer = sys.argv[1] if len(sys.argv) > 1 else "build/tools/brakka-render"
    names = kit_names(renderer)
    results = {}
    with tempfile.TemporaryDirectory() as tmp:
        for name in names:
            for groove in GROOVES:
                wav = os.path.join(tmp, "kit.wav")
                render(renderer, name, groove, wav)
                results[name, groove] = loudness(wav)

    print("%-18s %s" % ("kit", "  ".join("%-22s" % (g + " groove, velocity 127") for g in GROOVES)))
    for name in names:
        print("%-18s %s" % (name, "  ".join("%6.1f LUFS %6.1f dBFS " % results[name, g] for g in GROOVES)))
    for groove in GROOVES:
        values = [results[name, groove][0] for name in names]
        peaks = [results[name, groove][1] for name in names]
        print("%s groove: %.1f to %.1f LUFS, %.1f LU apart; loudest peak %.1f dBFS"
              % (groove, min(values), max(values), max(values) - min(values), max(peaks)))


if __name__ == "__main__":
    main()
