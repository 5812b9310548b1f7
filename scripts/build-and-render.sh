#!/usr/bin/env bash
# The main job: install what building needs, build Release (no tests), install
# the plug-ins into ~/.vst3 and ~/.lv2, and render the demo groove to
# out/brakka-demo.wav.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --parallel "$jobs" --target Brakka_VST3 Brakka_LV2 Brakka_Standalone brakka-render

# The install rules' "user" component: the two bundles under ~/.vst3 and ~/.lv2.
cmake --install build --component user --prefix "$HOME"
echo "Installed $HOME/.vst3/Brakka.vst3 and $HOME/.lv2/Brakka.lv2"
echo "Standalone: build/Brakka_artefacts/Release/Standalone/Brakka"

mkdir -p out
build/tools/brakka-render --out out/brakka-demo.wav "$@"
