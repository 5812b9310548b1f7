#!/usr/bin/python3
"""How close one drum hit sounds to another: the mean absolute difference, in dB, between their log-mel
spectrograms.

Both hits are read at 48 kHz, mono (channels averaged), each aligned at its onset (the first sample above
5 % of its peak, less 1 ms), and cut to their first 1.5 s (zero-padded when shorter). Each spectrogram has 64
mel bands from 30 Hz to 16 kHz over 2048-sample Hann windows with a hop of 256, is normalised to its own peak
and floored at -60 dB; the distance is the mean absolute difference over the cells where either is above
the floor. Level does not count, only the shape in time and frequency.

    scripts/hit-distance.py a.wav b.wav          # prints the distance in dB

Imported (importlib, the file name has a dash) it offers read_wav, mel_spectrogram and distance for the
search in scripts/drum-reach.py.
"""

import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wavchunks import read_wav_chunks  # noqa: E402

RATE = 48000
SECONDS = 1.5
WINDOW = 2048
HOP = 256
BANDS = 64
LOW_HZ, HIGH_HZ = 30.0, 16000.0
FLOOR_DB = -60.0


def read_wav(path):
    """The samples of a PCM (16, 24 or 32-bit) or 32-bit float WAV, mono, as float64, and its rate."""
    (code, channels, rate, bits), samples = read_wav_chunks(path)
    if code == 3 and bits == 32:
        x = np.frombuffer(samples, dtype="<f4").astype(np.float64)
    elif code == 1 and bits == 16:
        x = np.frombuffer(samples, dtype="<i2") / 32768.0
    elif code == 1 and bits == 24:
        b = np.frombuffer(samples[:len(samples) // 3 * 3], dtype=np.uint8).reshape(-1, 3).astype(np.int32)
        v = b[:, 0] | (b[:, 1] << 8) | (b[:, 2] << 16)
        x = np.where(v >= 1 << 23, v - (1 << 24), v) / float(1 << 23)
    elif code == 1 and bits == 32:
        x = np.frombuffer(samples, dtype="<i4") / 2147483648.0
    else:
        raise ValueError(f"{path}: unsupported WAV encoding {code}/{bits}")
    x = x[:len(x) // channels * channels].reshape(-1, channels).mean(axis=1)
    return x, rate


def to_rate(x, rate):
    """Linear resampling to 48 kHz: enough for a spectrogram below 16 kHz of a file at 44.1 kHz or more."""
    if rate == RATE:
        return x
    n = int(round(len(x) * RATE / rate))
    return np.interp(np.arange(n) * (rate / RATE), np.arange(len(x)), x)


def aligned(x):
    """From 1 ms before the onset (the first sample above 5 % of the peak), the first 1.5 s."""
    length = int(SECONDS * RATE)
    peak = np.max(np.abs(x)) if len(x) else 0.0
    if peak <= 0.0:
        return np.zeros(length)
    onset = int(np.argmax(np.abs(x) > 0.05 * peak))
    start = max(0, onset - RATE // 1000)
    out = np.zeros(length)
    part = x[start:start + length]
    out[:len(part)] = part
    return out


def _mel(f):
    return 2595.0 * np.log10(1.0 + f / 700.0)


def _filterbank():
    edges = 700.0 * (10.0 ** (np.linspace(_mel(LOW_HZ), _mel(HIGH_HZ), BANDS + 2) / 2595.0) - 1.0)
    bins = np.arange(WINDOW // 2 + 1) * RATE / WINDOW
    bank = np.zeros((BANDS, len(bins)))
    for m in range(BANDS):
        lo, mid, hi = edges[m], edges[m + 1], edges[m + 2]
        rise = (bins - lo) / (mid - lo)
        fall = (hi - bins) / (hi - mid)
        bank[m] = np.maximum(0.0, np.minimum(rise, fall))
    return bank


_BANK = _filterbank()
_HANN = np.hanning(WINDOW + 1)[:-1]  # periodic


def mel_spectrogram(x, rate=RATE):
    """The peak-normalised log-mel spectrogram of a hit, in dB, floored at -60 (bands x frames)."""
    x = aligned(to_rate(np.asarray(x, dtype=np.float64), rate))
    frames = 1 + (len(x) - WINDOW) // HOP
    index = np.arange(WINDOW)[None, :] + HOP * np.arange(frames)[:, None]
    power = np.abs(np.fft.rfft(x[index] * _HANN, axis=1)) ** 2
    mel = power @ _BANK.T
    db = 10.0 * np.log10(np.maximum(mel, 1e-30))
    db -= db.max()
    return np.maximum(db, FLOOR_DB).T


def spectrogram_distance(a, b):
    """The distance between two spectrograms from mel_spectrogram."""
    cells = (a > FLOOR_DB) | (b > FLOOR_DB)
    if not cells.any():
        return 0.0
    return float(np.mean(np.abs(a - b)[cells]))


def distance(a, rate_a, b, rate_b):
    return spectrogram_distance(mel_spectrogram(a, rate_a), mel_spectrogram(b, rate_b))


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().split("\n\n")[0], file=sys.stderr)
        print(f"usage: {argv[0]} a.wav b.wav", file=sys.stderr)
        return 2
    a, ra = read_wav(argv[1])
    b, rb = read_wav(argv[2])
    print(f"{distance(a, ra, b, rb):.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
