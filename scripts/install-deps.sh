#!/usr/bin/env bash
# Installs the Debian packages Brakka builds and tests with. Skips apt entirely
# when everything is already there.
set -euo pipefail

packages=(
    build-essential cmake ccache pkg-config git patch xz-utils
    # JUCE 8.0.6 is built from Debian 13's source package (scripts/fetch-juce.sh)
    apt dpkg-dev debian-archive-keyring
    # what JUCE's modules compile and link against on Linux
    libasound2-dev libfreetype-dev libfontconfig1-dev libgl-dev libjpeg-dev libpng-dev zlib1g-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev
    lv2-dev sordi
    libgtest-dev libgmock-dev libbenchmark-dev
    # the sanitizer build and its libFuzzer targets are built by clang
    clang libclang-rt-dev
    xvfb xauth
    python3
    # the DAW check (scripts/daw-check.sh) exports through headless Ardour
    ardour
    # scripts/kits-picture.py draws docs/kits.png
    python3-matplotlib
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
