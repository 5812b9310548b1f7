#!/usr/bin/env bash
# The main job: install what is missing, build Release, install the plug-ins
# into ~/.vst3 and ~/.lv2, and render the demo groove to out/brakka-demo.wav.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --parallel "$jobs" --target Brakka_VST3 Brakka_LV2 Brakka_Standalone brakka-render

artefacts=build/Brakka_artefacts/Release
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Brakka.vst3" "$HOME/.lv2/Brakka.lv2"
cp -r "$artefacts/VST3/Brakka.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Brakka.lv2" "$HOME/.lv2/"
echo "Installed $HOME/.vst3/Brakka.vst3 and $HOME/.lv2/Brakka.lv2"
echo "Standalone: $artefacts/Standalone/Brakka"

mkdir -p out
build/tools/brakka-render --out out/brakka-demo.wav "$@"
