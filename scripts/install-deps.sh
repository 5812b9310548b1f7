#!/usr/bin/env bash
# Installs the Debian packages Brakka builds and tests with. Skips apt entirely
# when everything is already there.
set -euo pipefail

packages=(
    build-essential cmake ccache pkg-config git
    juce-modules-source lv2-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth
    python3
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
