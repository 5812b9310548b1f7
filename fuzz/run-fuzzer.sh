#!/usr/bin/env bash
# Runs one fuzz target over a fresh scratch corpus seeded from the checked-in
# one: run-fuzzer.sh FUZZER SCRATCH SEEDS [libFuzzer options...]
set -euo pipefail
fuzzer="$1" scratch="$2" seeds="$3"
shift 3
rm -rf "$scratch"
mkdir -p "$scratch"
# Crash reproducers, if any, land next to the scratch corpus.
exec "$fuzzer" -artifact_prefix="$scratch/../$(basename "$fuzzer")-" "$@" "$scratch" "$seeds"
