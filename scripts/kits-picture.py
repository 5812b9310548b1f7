#!/usr/bin/python3
"""Draws docs/kits.png: the whole kit's groove (four bars that play every drum)
rendered with every factory kit, as a small spectrogram each, with the kit's name and its integrated
loudness (ITU-R BS.1770) and peak on that groove. Also prints the loudness, peak, RMS and spectral centroid
of each render, which show how far apart the kits are.

usage: scripts/kits-picture.py [build/tools/brakka-render] [docs/kits.png]
"""

import importlib.util
import os
import subprocess
import sys
import tempfile

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

RATE = 48000
GROOVE_SECONDS = 8.0  # four bars at 120 BPM
TAIL_SECONDS = 0.5


# The WAV reader and the BS.1770 measurement are kit-loudness.py's.
_spec = importlib.util.spec_from_file_location("kit_loudness", os.path.join(os.path.dirname(__file__),
                                                                             "kit-loudness.py"))
kit_loudness = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(kit_loudness)


def read_first_channel(path):
    channels, samples = kit_loudness.read_float_wav(path)
    return np.frombuffer(samples, dtype="<f4").reshape(-1, channels)[:, 0]


def main():
    render = sys.argv[1] if len(sys.argv) > 1 else "build/tools/brakka-render"
    out = sys.argv[2] if len(sys.argv) > 2 else "docs/kits.png"

    listing = subprocess.run([render, "--list-kits"], check=True, capture_output=True, text=True).stdout
    names = [line[:18].strip() for line in listing.splitlines() if line.strip()]

    cols = 4
    rows = (len(names) + cols - 1) // cols
    fig, axes = plt.subplots(rows, cols, figsize=(cols * 3.2, rows * 2.0), squeeze=False)
    fig.patch.set_facecolor("#808080")

    with tempfile.TemporaryDirectory() as tmp:
        for i, name in enumerate(names):
            wav = os.path.join(tmp, f"{i}.wav")
            subprocess.run([render, "--quiet", "--kit", name, "--groove", "full", "--length", str(GROOVE_SECONDS), "--tail",
                            str(TAIL_SECONDS), "--sample-rate", str(RATE), "--out", wav], check=True)
            lufs, _ = kit_loudness.loudness(wav)
            x = read_first_channel(wav).astype(np.float64)

            spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x)))) ** 2
            freqs = np.fft.rfftfreq(len(x), 1.0 / RATE)
            centroid = float((spectrum * freqs).sum() / spectrum.sum())
            peak = 20 * np.log10(np.max(np.abs(x)) + 1e-12)
            rms = 20 * np.log10(np.sqrt(np.mean(x * x)) + 1e-12)
            print(f"{name:18s} {lufs:6.1f} LUFS  peak {peak:6.1f} dBFS  RMS {rms:6.1f} dBFS  centroid {centroid:6.0f} Hz")

            ax = axes[i // cols][i % cols]
            # A whisper of noise keeps silent stretches dark instead of undefined.
            quiet = x + 1e-9 * np.random.default_rng(0).standard_normal(len(x))
            ax.specgram(quiet, NFFT=1024, Fs=RATE, noverlap=768, cmap="magma", vmin=-130, vmax=-20)
            ax.set_yscale("symlog", linthresh=200)
            ax.set_ylim(30, RATE / 2)
            ax.set_title(f"{name}: {lufs:.1f} LUFS, peak {peak:.1f} dBFS", color="white", fontsize=9)
            ax.set_xticks([])
            ax.set_yticks([])

    for j in range(len(names), rows * cols):
        axes[j // cols][j % cols].axis("off")

    fig.suptitle("Brakka factory kits: the whole kit's groove, four bars (time across, 30 Hz to 24 kHz up),\n"
                 "with its integrated loudness (ITU-R BS.1770) and sample peak",
                 color="white", fontsize=11)
    fig.tight_layout()
    fig.savefig(out, dpi=80, facecolor=fig.get_facecolor())
    print("wrote", out)


if __name__ == "__main__":
    main()
