#!/usr/bin/env python3
"""Prints peak and RMS per channel of a 32-bit float WAV (no third-party modules)."""
import math
import struct
import sys


def read_float_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit(f"{path}: not a WAV file")
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif cid == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    tag, channels, rate, _, _, bits = fmt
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
