#!/usr/bin/env bash
# Runs one fuzz target over a fresh scratch corpus seeded from the checked-in
# one: run-fuzzer.sh FUZZER SCRATCH SEEDS [libFuzzer options...]
set -euo pipefail
fuzzer="$1" scratch="$2" seeds="$3"
shift 3
rm -rf "$scratch"
mkdir -p "$scratch"
# Seeds of the sizes that once froze a host, made from the checked-in ones.
if [ "${BRAKKA_LARGE_SEEDS:-0}" = "1" ]; then
    python3 "$(dirname "$0")/make-large-seeds.py" "$seeds" "$scratch"
fi
# Crash reproducers, if any, land next to the scratch corpus.
exec "$fuzzer" -artifact_prefix="$scratch/../$(basename "$fuzzer")-" "$@" "$scratch" "$seeds"
