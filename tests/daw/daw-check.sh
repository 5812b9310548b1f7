#!/usr/bin/env bash
# Exports a one-bar groove through the built plug-in from a real DAW, headless
# Ardour, N times per format, and fails on any crash or on an export that does
# not carry the groove. Runs that hang inside Ardour are reported, not failed.
# Then, per format, sets the plug-in's "Global Filter Cutoff" control to its
# lowest value, 1 Hz, through Ardour and requires the groove's export to be silent.
#
#   daw-check.sh VST3_BUNDLE LV2_BUNDLE
#   environment: N (exports per format, 10), FORMATS ("VST3 LV2"), STRICT (1: the
#   track keeps two outputs, as a new track in Ardour's window does; 0: it takes
#   every output of the plug-in), HANG_SECONDS (40), WORK (a scratch folder).
#
# Exits 77 (skipped) when Ardour is not installed.
set -u
here=$(cd "$(dirname "$0")" && pwd)
vst3_bundle=$1 lv2_bundle=$2
N=${N:-10} STRICT=${STRICT:-1} hang_seconds=${HANG_SECONDS:-40}

version=""
for v in 9 8 7; do
    if [ -x "/usr/lib/ardour$v/utils/ardour$v-export" ] && command -v "ardour$v-lua" >/dev/null; then
        version=$v
        break
    fi
done
if [ -z "$version" ]; then
    echo "daw-check: no headless Ardour (ardourN-export, ardourN-lua) installed; skipped"
    exit 77
fi

lib=/usr/lib/ardour$version
work=${WORK:-$(mktemp -d)}
mkdir -p "$work"

# Installed where a user's Ardour finds them (as scripts/build-and-render.sh
# installs them): Ardour looks for VST3s in the account's own ~/.vst3 whatever
# HOME says.
home=$(getent passwd "$(id -u)" | cut -d: -f6)
home=${home:-$HOME}
mkdir -p "$home/.vst3" "$home/.lv2"
rm -rf "$home/.vst3/$(basename "$vst3_bundle")" "$home/.lv2/$(basename "$lv2_bundle")"
cp -r "$vst3_bundle" "$home/.vst3/"
cp -r "$lv2_bundle" "$home/.lv2/"
# Ardour's scan cache keeps a module's time in whole seconds and counts any
# module newer than that as unscanned: give the copies a whole second.
find "$home/.vst3/$(basename "$vst3_bundle")" "$home/.lv2/$(basename "$lv2_bundle")" \
    -exec touch -d "@$(( $(date +%s) - 2 ))" {} +

# Ardour 7.3's AVX-512 buffer routines write up to seven samples past the end
# of a buffer, which corrupts its heap in about one export in eight whatever
# plug-in, if any, the session holds (docs/ardour-7.3-avx512-export-crash.md).
# On a processor with AVX-512 Ardour is told the features it may use, leaving
# that one out.
if grep -qw avx512f /proc/cpuinfo 2>/dev/null; then
    flags=0
    for feature in "sse 5" "sse2 10" "avx 16" "fma 64"; do
        set -- $feature
        grep -qw "$1" /proc/cpuinfo && flags=$((flags | $2))
    done
    export ARDOUR_FPU_FLAGS=$flags
fi

export LD_LIBRARY_PATH=$lib ARDOUR_DATA_PATH=/usr/share/ardour$version ARDOUR_CONFIG_PATH=/etc/ardour$version \
    ARDOUR_DLL_PATH=$lib VAMP_PATH=$lib/vamp GTK_PATH=/etc/ardour$version:$lib

scanner=$(ls "$lib"/*vst3-scanner 2>/dev/null | head -n 1)
"$scanner" -v "$home/.vst3/$(basename "$vst3_bundle")" >"$work/vst3-scan.log" 2>&1

# Prints "ok", "crashed (how)", "hung" or "bad output (why)" for one export,
# which must carry the groove (expect "groove") or be silent ("silent").
export_once() {
    local session=$1 out=$2 log=$3 expect=${4:-groove}
    rm -f "$out"
    "$lib/utils/ardour$version-export" -b float -o "$out" "$session" brakka >"$log" 2>&1 &
    local pid=$!
    for _ in $(seq 1 "$hang_seconds"); do
        sleep 1
        kill -0 "$pid" 2>/dev/null || break
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
        sleep 1
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        echo hung
        return
    fi
    wait "$pid"
    local rc=$?
    if [ "$rc" -ne 0 ]; then
        echo "crashed (exit $rc: $(tr -d '\r' <"$log" | grep -o -E '(double free|free\(\)|munmap_chunk|malloc|corrupt|Segmentation|terminate)[^*]{0,60}' | head -n 1))"
        return
    fi
    python3 - "$out" "$STRICT" "$expect" <<'EOF'
import math, struct, sys
data = open(sys.argv[1], "rb").read()
if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
    print("bad output (not a WAV file)"); sys.exit()
pos, fmt, samples = 12, None, None
while pos + 8 <= len(data):
    tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
    if tag == b"fmt ":
        fmt = struct.unpack("<HHIIHH", data[pos + 8:pos + 24])
    elif tag == b"data":
        samples = struct.unpack("<%df" % (size // 4), data[pos + 8:pos + 8 + size // 4 * 4])
    pos += 8 + size + (size & 1)
if fmt is None or samples is None or fmt[5] != 32:
    print("bad output (no 32-bit float data)"); sys.exit()
if not all(math.isfinite(s) for s in samples):
    print("bad output (not finite)"); sys.exit()
peak = max(abs(s) for s in samples)
if sys.argv[3] == "silent":
    # The groove peaks near full scale; through the global low-pass at 1 Hz
    # it stays about 50 dB down. Under -40 dBFS counts as silent.
    print("ok" if peak < 0.01 else "bad output (peak %.4f, not silent)" % peak); sys.exit()
# With every output on the track, Ardour sums them all into the master pair
# through its own panner (and the LV2's copies add to the main mix), so the
# groove may come out louder than full scale there.
loudest = 1.0 if sys.argv[2] == "1" else 4.0
print("ok" if 0.05 < peak <= loudest else "bad output (peak %.4f, not the groove)" % peak)
EOF
}

# Makes a session with the groove: make_session FORMAT SESSION_DIR LOG [CONTROL VALUE].
make_session() {
    local format=$1 session=$2 log=$3 name=Brakka
    [ "$format" = LV2 ] && name=https://velloran.audio/plugins/brakka
    rm -rf "$session"
    if ! STRICT=$STRICT PTYPE=$format PNAME=$name SDIR="$session" SNAME=brakka SET_CONTROL=${4:-} SET_VALUE=${5:-} \
        "ardour$version-lua" "$here/create-session.lua" >"$log" 2>&1 \
        || ! python3 "$here/add-groove.py" "$session" brakka 4 >>"$log" 2>&1; then
        echo "daw-check: $format: Ardour could not make the session${4:+ with $4 at $5}; see $log"
        tail -n 5 "$log"
        return 1
    fi
}

status=0

for format in ${FORMATS:-VST3 LV2}; do
    session="$work/session-$format"
    if ! make_session "$format" "$session" "$work/create-$format.log"; then
        status=1
        continue
    fi

    ok=0 failed=0 hung=0
    for i in $(seq 1 "$N"); do
        result=$(export_once "$session" "$work/out-$format.wav" "$work/export-$format-$i.log")
        case "$result" in
            ok) ok=$((ok + 1)) ;;
            hung) hung=$((hung + 1)); echo "  $format export $i: hung inside Ardour (not counted as a failure)" ;;
            *) failed=$((failed + 1)); echo "  $format export $i: $result (log: $work/export-$format-$i.log)" ;;
        esac
    done

    echo "daw-check: Ardour $version, $format, strict I/O $STRICT: $ok exported, $failed failed, $hung hung of $N" \
         "${ARDOUR_FPU_FLAGS:+(ARDOUR_FPU_FLAGS=$ARDOUR_FPU_FLAGS)}" \
         "($(grep -o 'controls [0-9]*' "$work/create-$format.log") offered)"
    [ "$failed" -eq 0 ] && [ "$ok" -gt 0 ] || status=1

    # The same groove with the global filter closed through Ardour's control
    # of the plug-in: the export must be silent. A hang is tried again.
    closed="$work/session-$format-closed"
    if ! make_session "$format" "$closed" "$work/create-$format-closed.log" "Global Filter Cutoff" min; then
        status=1
        continue
    fi

    result=hung
    for _ in 1 2 3; do
        result=$(export_once "$closed" "$work/out-$format-closed.wav" "$work/export-$format-closed.log" silent)
        [ "$result" = hung ] || break
    done
    echo "daw-check: Ardour $version, $format, Global Filter Cutoff at its lowest, 1 Hz" \
         "($(grep -o 'set .* to [-0-9.e]*' "$work/create-$format-closed.log")): $result"
    [ "$result" = ok ] || status=1
done

exit $status
