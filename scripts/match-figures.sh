#!/bin/bash
# Matches every hit in the folders given (default: ../shared/sounds) to the
# drum its file name names, and prints one line per hit: the drum, the
# closest factory kit's distance, the matched distance (both the acceptance
# measure, in dB) and the time per match. Each match runs on two cores
# (taskset), as on the 2-core reference machine; JOBS matches run at once on
# separate pairs of cores (default 1).
#
#   scripts/match-figures.sh [FOLDER...] > figures.txt
#   BUDGET=30 JOBS=3 scripts/match-figures.sh ../shared/sounds
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
tool="${TOOL:-$here/build/tools/brakka-render}"
budget="${BUDGET:-30}"
jobs="${JOBS:-1}"
folders=("$@")
[ ${#folders[@]} -gt 0 ] || folders=("$here/../shared/sounds")
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The drum a file's name names; auto for the rest.
drum_of() {
    case "$1" in
        *[Kk]ick*) echo kick ;;
        *[Ss]nare*) echo snare ;;
        *[Cc]lap*) echo clap ;;
        *Hat_Op*|*open*) echo openhat ;;
        *[Hh]at*|*shake*) echo hihat ;;
        *[Cc]rash*) echo crash ;;
        *[Rr]ide*) echo ride ;;
        *[Tt]om*|*[Cc]onga*|*Drum_*) echo tom ;;
        *[Cc]lick*|*[Rr]im*) echo rim ;;
        *[Cc]owbell*) echo cowbell ;;
        *) echo auto ;;
    esac
}

run_one() { # index file
    local i="$1" f="$2" pair="$(( ($1 % jobs) * 2 )),$(( ($1 % jobs) * 2 + 1 ))"
    local drum; drum="$(drum_of "$(basename "$f")")"
    local start end out
    start=$(date +%s.%N)
    out="$(taskset -c "$pair" "$tool" --match "$f" --drum "$drum" --budget "$budget" --quiet \
        --kit-out "$work/$i.brakkakit" 2>&1)" || true
    end=$(date +%s.%N)
    local chosen matched factory
    chosen="$(sed -n 's/^drum: //p' <<< "$out")"
    matched="$(sed -n 's/^distance: \([0-9.]*\) dB/\1/p' <<< "$out")"
    factory="$(sed -n 's/^closest factory kit: .*, \([0-9.]*\) dB/\1/p' <<< "$out")"
    printf '%s\t%s\t%s\t%s\t%s\t%.1f\n' "$(basename "$f")" "$drum" "$chosen" "$factory" "$matched" \
        "$(echo "$end - $start" | bc)"
}

files=()
for folder in "${folders[@]}"; do
    while IFS= read -r f; do files+=("$f"); done < <(find "$folder" -type f \( -iname '*.wav' -o -iname '*.aif*' -o -iname '*.flac' \) | sort)
done

printf 'file\tasked\tdrum\tfactory_dB\tmatched_dB\tseconds\n'
i=0
for f in "${files[@]}"; do
    run_one "$i" "$f" > "$work/line-$i" &
    i=$((i + 1))
    if (( i % jobs == 0 )); then wait; fi
done
wait
for ((k = 0; k < i; ++k)); do cat "$work/line-$k"; done
