#!/usr/bin/env bash
# Installs the Debian packages Brakka needs: by default only what building it
# needs (the main command, scripts/build-and-render.sh, and scripts/package.sh);
# with --test also what the tests need (scripts/test.sh passes it). Skips apt
# entirely when everything is already there.
#
#   scripts/install-deps.sh [--test]
set -euo pipefail

packages=(
    build-essential cmake ccache pkg-config git patch xz-utils
    # JUCE 8.0.6 is built from Debian 13's source package (scripts/fetch-juce.sh)
    apt dpkg-dev debian-archive-keyring
    # scripts/package.sh: CPack's Debian generator picks the binaries for dpkg-shlibdeps with file
    file
    # what JUCE's modules compile and link against on Linux
    libasound2-dev libfreetype-dev libfontconfig1-dev libgl-dev libjpeg-dev libpng-dev zlib1g-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev
    # the render tool's matcher (--match): NLopt's optimisers, and FFTW for its distance
    libnlopt-dev libfftw3-dev
    python3
)

test_packages=(
    libgtest-dev libgmock-dev libbenchmark-dev
    # the sanitizer build and its libFuzzer targets are built by clang
    clang libclang-rt-dev
    # scripts/check-format.sh (the formatting test)
    clang-format
    # lv2_validate checks the LV2 bundle's metadata
    lv2-dev sordi
    # the editor and host tests need a display
    xvfb xauth
    # the DAW check (tests/daw/daw-check.sh) exports through headless Ardour
    ardour
    # a locale with a decimal comma for the state tests (made in the build folder)
    locales
    # the factory kits' loudness (ITU-R BS.1770) in the kit tests and the kits picture
    libebur128-dev
    # scripts/kits-picture.py draws docs/kits.png; scripts/rate-table.py measures the rates
    python3-matplotlib python3-numpy
)

case "${1:-}" in
    --test) packages+=("${test_packages[@]}") ;;
    "") ;;
    *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac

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
