#!/usr/bin/env bash
# Builds Release without the tests in build-package/ and writes the Debian
# package out/brakka_<version>_<arch>.deb with CPack, from the install rules
# (cmake/Install.cmake). Its dependencies come from dpkg-shlibdeps.
#
# Install it with:  sudo apt-get install ./out/brakka_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release \
    -DBRAKKA_BUILD_TESTS=OFF -DBRAKKA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-package --parallel "$jobs"

mkdir -p out
(cd build-package && cpack -G DEB)
ls -1 out/brakka_*.deb
