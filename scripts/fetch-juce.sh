#!/usr/bin/env bash
# Provides JUCE 8.0.6 from Debian 13's source package juce 8.0.6+ds-2 (Debian's
# patches applied: they link the system's zlib, PNG and JPEG), with the
# project's own patches from scripts/juce-patches on top, built and installed
# once into a per-user prefix that CMake finds.
#
# The source comes through apt with a private configuration (its own sources
# file, lists and cache under the cache folder); the system's apt sources are
# never touched. apt checks the archive's signatures and this script checks the
# SHA-256 of both tarballs.
#
# Prints the install prefix on the last line of its output.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

version=8.0.6
debian_version=8.0.6+ds-2
orig_sha256=4126ec8066866a1ccbc9cdd2beac712fd51e55ac7f24d8fdc45077b187a358ef
debian_sha256=98f781365d85d35639b5c47416b769c3d68ad9858c8559fc6c80bb95710976a1

cache="${BRAKKA_JUCE_CACHE:-$HOME/.cache/brakka}/juce-$version"
src="$cache/src"
apt_dir="$cache/apt"

# The prefix is keyed by the project's patches and by the Debian release the
# install was built on (its compiler and libraries), so changing either rebuilds.
patch_hash=$( (cat "$here"/juce-patches/*.patch 2>/dev/null || true) | sha256sum | cut -c1-12)
os_id=$( (. /etc/os-release 2>/dev/null && echo "${ID:-linux}-${VERSION_ID:-unknown}") || echo linux-unknown)
prefix="$cache/install-$os_id-$patch_hash"

if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

mkdir -p "$cache"

# One fetch and build at a time: a second configure waits for the first.
exec 9>"$cache/.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

if [ ! -f "$cache/juce_${debian_version}.dsc" ] || [ ! -f "$cache/.verified" ]; then
    # The mirror of the machine's own Debian release entry (bookworm on Debian
    # 12, trixie on 13): not -updates, -security or -backports, nor any other
    # archive the machine lists first.
    codename=$( (. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}") || true)
    mirror=$(apt-get indextargets --format '$(REPO_URI) $(TARGET_OF) $(CODENAME) $(ORIGIN)' 2>/dev/null \
        | awk -v c="$codename" '$2 == "deb" && $3 == c && $4 == "Debian" { print $1; exit }')
    if [ -z "$mirror" ]; then
        echo "fetch-juce: no Debian mirror found in this machine's apt sources; run 'apt-get update' first" >&2
        exit 1
    fi
    keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    echo "deb-src [signed-by=$keyring] $mirror trixie main" >"$apt_dir/sources.list"
    apt_opts=(-o "Dir::Etc::sourcelist=$apt_dir/sources.list" -o "Dir::Etc::sourceparts=-"
        -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
        -o "APT::Get::List-Cleanup=0" -o "APT::Sandbox::User=root")
    echo "fetch-juce: fetching source package juce=$debian_version from ${mirror} (trixie) into $cache"
    if ! apt-get -qq "${apt_opts[@]}" update \
        || ! (cd "$cache" && apt-get -qq "${apt_opts[@]}" source --download-only "juce=$debian_version"); then
        echo "fetch-juce: could not fetch Debian source package juce=$debian_version from $mirror; it is needed to build JUCE $version" >&2
        exit 1
    fi
    check() {
        local file="$1" want="$2" got
        got=$(sha256sum "$cache/$file" | cut -d' ' -f1)
        if [ "$got" != "$want" ]; then
            echo "fetch-juce: $file has SHA-256 $got, expected $want; refusing to build" >&2
            exit 1
        fi
    }
    check "juce_${version}+ds.orig.tar.xz" "$orig_sha256"
    check "juce_${debian_version}.debian.tar.xz" "$debian_sha256"
    touch "$cache/.verified"
fi

rm -rf "$src" "$cache/build"
echo "fetch-juce: unpacking into $src"
(cd "$cache" && dpkg-source --no-check -x "juce_${debian_version}.dsc" "$src" >/dev/null)
# Debian's packaging points the installed CMake config at its system module
# folder (/usr/share/juce/modules); an install into a private prefix needs the
# upstream paths back.
patch -s -R -d "$src" -p1 <"$src/debian/patches/debian_cmake.patch"
for p in "$here"/juce-patches/*.patch; do
    [ -e "$p" ] || continue
    echo "fetch-juce: applying $(basename "$p")"
    patch -s -d "$src" -p1 <"$p"
done

echo "fetch-juce: building JUCE $version (a few minutes, once) and installing it into $prefix"
# CMake prints only the last line of this script, so progress goes to stderr:
# the build's percentages, and a line every half minute through the quiet
# stretches (JUCE's configure builds its juceaide tool without a word).
started=$(date +%s)
( while sleep 30; do echo "fetch-juce: still building JUCE ($(( $(date +%s) - started )) s)" >&2; done ) >/dev/null 9>&- &
ticker=$!
trap 'kill $ticker 2>/dev/null || true' EXIT
cmake -S "$src" -B "$cache/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DJUCE_BUILD_EXTRAS=OFF -DJUCE_BUILD_EXAMPLES=OFF 2>&1 | sed -u -n 's/^-- \(Building juceaide\|Configuring done\).*/fetch-juce: &/p' >&2
cmake --build "$cache/build" --parallel "$(nproc 2>/dev/null || echo 2)" 2>&1 \
    | sed -u -n 's/^\[ *\([0-9]*%\)\].*/fetch-juce: build \1/p' >&2
cmake --install "$cache/build" >/dev/null
kill $ticker 2>/dev/null || true
touch "$prefix/.complete"
echo "$prefix"
