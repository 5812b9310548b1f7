#!/usr/bin/env python3
"""Prints peak and RMS per channel of a 32-bit float WAV (no third-party modules)."""
import math
import struct
import sys

from wavchunks import read_wav_chunks


def read_float_wav(path):
    fmt, samples = read_wav_chunks(path)
    tag, channels, rate, bits = fmt
    if bits != 32:
        raise SystemExit(f"{path}: expected 32-bit samples, got {bits}")
    values = struct.unpack(f"<{len(samples) // 4}f", samples)
    return rate, [values[c::channels] for c in range(channels)], tag


if __name__ == "__main__":
    rate, chans, tag = read_float_wav(sys.argv[1])
    print(f"rate {rate} Hz, {len(chans)} channels, {len(chans[0])} frames, format tag {tag}")
    for i, ch in enumerate(chans):
        peak = max(abs(v) for v in ch)
        rms = math.sqrt(sum(v * v for v in ch) / max(1, len(ch)))
        print(f"channel {i}: peak {peak:.4f}  rms {rms:.4f}")
