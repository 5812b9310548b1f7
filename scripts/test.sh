#!/usr/bin/env bash
# Runs every test: the Release suite, then the same suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer (errors are fatal), with
# the fuzz targets run for a bounded time (BRAKKA_FUZZ_SECONDS, default 60).
# BRAKKA_FAST=1 skips the sanitizer pass locally; CI always runs it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --test

jobs=$(nproc 2>/dev/null || echo 2)
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# Paths under the checkout are hashed relative to it, so a fresh clone in
# another folder still hits the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
# The sanitizer build carries debug info, whose compile folder would otherwise
# make every fresh clone miss the cache.
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

# The editor and host tests need a display; start a virtual one when there is
# none, on a free display number, and stop if none comes up. A number can look
# free here and still be held (by a server in another root or container that
# shares the machine's abstract sockets): then the next one is tried.
if [ -z "${DISPLAY:-}" ]; then
    display=""
    for n in $(seq 90 120); do
        if [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; then continue; fi
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
        xvfb_pid=$!
        for _ in $(seq 1 50); do
            [ -e "/tmp/.X11-unix/X$n" ] && break
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.1
        done
        if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
            display=$n
            break
        fi
        kill "$xvfb_pid" 2>/dev/null || true
    done
    if [ -z "$display" ]; then
        echo "test.sh: Xvfb did not start on any free display number" >&2
        exit 1
    fi
    trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
    export DISPLAY=":$display"
fi

echo "== Release build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBRAKKA_BUILD_TESTS=ON -DBRAKKA_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build --parallel "$jobs"
ctest --test-dir build --output-on-failure --parallel "$jobs"

if [ "${CI:-}" != "true" ] && [ "${BRAKKA_FAST:-0}" = "1" ]; then
    echo "== Sanitizer pass skipped (BRAKKA_FAST=1)"
    exit 0
fi

# clang, so that the same build also holds the libFuzzer targets for what the
# plug-in reads from outside (saved states, kit files); ctest runs each of them
# for a bounded time (BRAKKA_FUZZ_SECONDS) beside the tests.
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build (clang), tests and fuzz targets"
# A folder configured with another compiler is made anew.
if [ -f build-asan/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang' build-asan/CMakeCache.txt; then
    rm -rf build-asan
fi
# The plug-in formats and the host tests that load them run in the Release
# pass: hosting an ASan-built bundle trips over the framework's own LV2 host
# code (serd's calls through mismatched function pointers) and over threads
# left running while the host unloads the bundle at exit.
CC=clang CXX=clang++ cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRAKKA_SANITIZE=ON -DBRAKKA_BUILD_TESTS=ON \
    -DBRAKKA_BUILD_FUZZERS=ON -DBRAKKA_FUZZ_SECONDS="${BRAKKA_FUZZ_SECONDS:-60}" \
    -DBRAKKA_BUILD_PLUGIN_FORMATS=OFF -DBRAKKA_BUILD_BENCHMARKS=OFF >/dev/null
# JUCE's helpers that write the bundles' metadata run during the build; what
# they leave allocated at exit is not the plug-in's.
ASAN_OPTIONS="detect_leaks=0" cmake --build build-asan --parallel "$jobs"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1" \
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    ctest --test-dir build-asan --output-on-failure --parallel "$jobs" -LE no-sanitizer
