#!/usr/bin/env bash
# Takes the editor's pictures in docs/, each with the snare selected: 100 %
# (the README's), 200 %, 75 %, one with a knob showing its value, and one
# after a throw of the whole kit's dice, and one with kit B chosen and the
# morph moved (so Undo is on), and the hi-hat matched to a hit and being
# matched (Revert and the distance; the progress bar). Needs a
# built build/tools/brakka-snapshot; starts a virtual X server when there is
# no display.
set -euo pipefail
cd "$(dirname "$0")/.."
snapshot=build/tools/brakka-snapshot

if [ -z "${DISPLAY:-}" ]; then
    Xvfb :89 -screen 0 2400x1400x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
    for _ in $(seq 1 50); do [ -e /tmp/.X11-unix/X89 ] && break; sleep 0.1; done
    export DISPLAY=:89
fi

"$snapshot" --select Snare docs/editor.png
"$snapshot" --select Snare --scale 2 docs/editor-200.png
"$snapshot" --select Snare --scale 0.75 docs/editor-75.png
"$snapshot" --select Snare --show-value SNARE_GATE_THRESHOLD docs/editor-value.png
"$snapshot" --select Snare --dice 42 docs/editor-dice.png
"$snapshot" --select Snare --kit "Tight Dry" --kit-b "Deep Long" --morph 0.4 docs/editor-morph.png
"$snapshot" --select HiHat --match tests/match/hits/cbeeching__hat-light.wav docs/editor-match.png
"$snapshot" --select HiHat --matching tests/match/hits/cbeeching__hat-light.wav docs/editor-matching.png
