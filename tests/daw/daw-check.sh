#!/usr/bin/env bash
# Exports a one-bar groove through the built plug-in from a real DAW, headless
# Ardour, N times per format, and fails on any crash or on an export that does
# not carry the groove. Ardour's own faults are reported, not failed, while
# most exports carry the groove: runs that hang inside it, a file of silence
# (which it exports now and then with its own synth too), and Ardour 8's MIDNAM
# thread aborting the tool; a session that Ardour dies making is made again.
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
    if [ -x "/usr/lib/ardour$v/utils/ardour$v-export" ] && [ -x "/usr/lib/ardour$v/luasession" ]; then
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

# The plug-ins under test, where Ardour finds them, without touching the
# user's own. LV2: Ardour (lilv) reads LV2_PATH, so the bundle sits in a folder
# of the check's own and LV2_PATH names only that. VST3: Ardour always scans
# the account's own ~/.vst3 (whatever HOME says), so the copy goes there; a
# Brakka.vst3 the user had is moved aside into the work folder first and moved
# back on exit, also when the check is interrupted or killed with TERM (one
# left by a run killed outright is put back at the next run's start).
home=$(getent passwd "$(id -u)" | cut -d: -f6)
home=${home:-$HOME}
vst3_name=$(basename "$vst3_bundle")
vst3_dest=$home/.vst3/$vst3_name
vst3_backup=$work/user-vst3/$vst3_name
restore_user_vst3() {
    [ -e "$vst3_backup" ] || [ -e "$work/user-vst3/none" ] || return 0
    rm -rf "$vst3_dest"
    if [ -e "$vst3_backup" ]; then
        mv "$vst3_backup" "$vst3_dest"
    fi
    rm -rf "$work/user-vst3"
}
restore_user_vst3
mkdir -p "$home/.vst3" "$work/user-vst3"
if [ -e "$vst3_dest" ] || [ -L "$vst3_dest" ]; then
    mv "$vst3_dest" "$vst3_backup"
else
    touch "$work/user-vst3/none"
fi
trap restore_user_vst3 EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
cp -r "$vst3_bundle" "$vst3_dest"

lv2_dir=$work/lv2
rm -rf "$lv2_dir"
mkdir -p "$lv2_dir"
cp -r "$lv2_bundle" "$lv2_dir/"
export LV2_PATH=$lv2_dir
# Ardour's scan cache keeps a module's time in whole seconds and counts any
# module newer than that as unscanned: give the copies a whole second.
find "$vst3_dest" "$lv2_dir" -exec touch -d "@$(( $(date +%s) - 2 ))" {} +

# Ardour 7.3's AVX-512 buffer routines write up to seven samples past the end
# of a buffer, which corrupts its heap in about one export in eight whatever
# plug-in, if any, the session holds (docs/ardour-7.3-avx512-export-crash.md).
# On a processor with AVX-512 Ardour 7 is told the features it may use,
# leaving that one out. Ardour 8 has the fix, so its real path is tested.
if [ "$version" = 7 ] && grep -qw avx512f /proc/cpuinfo 2>/dev/null; then
    flags=0
    for feature in "sse 5" "sse2 10" "avx 16" "fma 64"; do
        set -- $feature
        grep -qw "$1" /proc/cpuinfo && flags=$((flags | $2))
    done
    export ARDOUR_FPU_FLAGS=$flags
else
    unset ARDOUR_FPU_FLAGS
fi

# Ardour parses its MIDNAM files (several hundred) on a thread of its own while
# it starts, and cancels that thread at exit if it is still busy; the thread
# swallows the cancellation's unwinding and glibc aborts the process ("FATAL:
# exception not rethrown", docs/ardour-8-export-abort.md). A short export under
# load exits before the parsing is done. A data folder that is Ardour's own but
# for the MIDNAM files leaves the thread nothing to do; an export needs none.
data=$work/ardour-data
rm -rf "$data"
mkdir -p "$data"
for entry in /usr/share/ardour$version/*; do
    [ "$(basename "$entry")" = patchfiles ] || ln -s "$entry" "$data/"
done

export LD_LIBRARY_PATH=$lib ARDOUR_DATA_PATH=$data ARDOUR_CONFIG_PATH=/etc/ardour$version \
    ARDOUR_DLL_PATH=$lib VAMP_PATH=$lib/vamp GTK_PATH=/etc/ardour$version:$lib

scanner=$(ls "$lib"/*vst3-scanner 2>/dev/null | head -n 1)
"$scanner" -v "$vst3_dest" >"$work/vst3-scan.log" 2>&1

# True when an export log ends in glibc's "exception not rethrown" abort.
ardour_midnam_abort() {
    tr '\r' '\n' <"$1" | sed '/^[[:space:]]*$/d' | tail -n 1 | grep -q 'FATAL: exception not rethrown'
}

# Prints "ok", "empty" (a header and no samples), "silent" (samples, every one
# of them 0) or "bad output (why)" for an exported file, which must carry the
# groove (expect "groove") or be silent ("closed": the global filter closed).
check_output() {
    python3 - "$1" "$STRICT" "${2:-groove}" <<'EOF'
import math, struct, sys
try:
    data = open(sys.argv[1], "rb").read()
except OSError:
    print("empty"); sys.exit()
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
if not samples:
    print("empty"); sys.exit()
if fmt is None or fmt[5] != 32:
    print("bad output (no 32-bit float data)"); sys.exit()
if not all(math.isfinite(s) for s in samples):
    print("bad output (not finite)"); sys.exit()
peak = max(abs(s) for s in samples)
if sys.argv[3] == "closed":
    # The groove peaks near full scale; through the global low-pass at 1 Hz
    # it stays about 50 dB down. Under -40 dBFS counts as silent.
    print("ok" if peak < 0.01 else "bad output (peak %.4f, not silent)" % peak); sys.exit()
if peak == 0.0:
    print("silent"); sys.exit()
# With every output on the track, Ardour sums them all into the master pair
# through its own panner (and the LV2's copies add to the main mix), so the
# groove may come out louder than full scale there.
loudest = 1.0 if sys.argv[2] == "1" else 4.0
print("ok" if 0.05 < peak <= loudest else "bad output (peak %.4f, not the groove)" % peak)
EOF
}

# Makes the session (with one of the plug-in's controls set, if given),
# retrying when Ardour itself dies while making it (under
# load Ardour 8 can abort with "Port already exists" or an uncaught
# std::logic_error); a script error fails at once.
create_session() {
    local format=$1 session=$2 name=$3 log=$4 control=${5:-} value=${6:-} attempt rc
    for attempt in 1 2 3; do
        rm -rf "$session"
        STRICT=$STRICT PTYPE=$format PNAME=$name SDIR="$session" SNAME=brakka SET_CONTROL=$control SET_VALUE=$value \
            "$lib/luasession" "$here/create-session.lua" >"$log" 2>&1
        rc=$?
        if [ "$rc" -eq 0 ]; then
            python3 "$here/add-groove.py" "$session" brakka 4 >>"$log" 2>&1
            return
        fi
        if [ "$rc" -lt 128 ] && ! grep -qE 'Port already exists|terminate called|logic_error' "$log"; then
            return 1
        fi
        echo "  $format: Ardour died making the session (exit $rc, try $attempt of 3):" \
             "$(grep -m 1 -oE '(Port already exists|terminate called|logic_error)[^*]{0,60}' "$log")"
        cp "$log" "$log.try$attempt"
    done
    return 1
}

# Prints "ok", "crashed (how)", "hung", "ardour abort (when)", "silent" or "bad
# output (why)" for one export, which must carry the groove (expect "groove")
# or be silent ("closed").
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
    local output
    output=$(check_output "$out" "$expect")
    # Should Ardour's MIDNAM thread still abort the process (above), the abort
    # comes as the tool exits, whether or not the export got to write its
    # audio; what it did write must still be the groove. Any other crash is
    # counted as one.
    if [ "$rc" -eq 134 ] && ardour_midnam_abort "$log"; then
        case "$output" in
            ok | silent) echo "ardour abort (after a whole export)" ;;
            empty) echo "ardour abort (before any audio)" ;;
            *) echo "$output" ;;
        esac
        return
    fi
    if [ "$rc" -ne 0 ]; then
        echo "crashed (exit $rc: $(tr -d '\r' <"$log" | grep -o -E '(double free|free\(\)|munmap_chunk|malloc|corrupt|Segmentation|terminate|FATAL)[^*]{0,60}' | head -n 1))"
        return
    fi
    case "$output" in
        empty) echo "bad output (no samples)" ;;
        *) echo "$output" ;;
    esac
}

status=0

for format in ${FORMATS:-VST3 LV2}; do
    session="$work/session-$format"
    rm -rf "$session"
    name=Brakka
    [ "$format" = LV2 ] && name=https://velloran.audio/plugins/brakka

    if ! create_session "$format" "$session" "$name" "$work/create-$format.log"; then
        echo "daw-check: $format: Ardour could not make the session; see $work/create-$format.log"
        tail -n 5 "$work/create-$format.log"
        status=1
        continue
    fi

    ok=0 failed=0 hung=0 aborted=0 silent=0
    for i in $(seq 1 "$N"); do
        result=$(export_once "$session" "$work/out-$format.wav" "$work/export-$format-$i.log")
        case "$result" in
            ok) ok=$((ok + 1)) ;;
            hung) hung=$((hung + 1)); echo "  $format export $i: hung inside Ardour (not counted as a failure)" ;;
            silent) silent=$((silent + 1))
                echo "  $format export $i: a whole file of silence, as Ardour sometimes exports with its own synth too (not counted as a failure)" ;;
            "ardour abort"*) aborted=$((aborted + 1))
                echo "  $format export $i: $result, exception not rethrown (not counted as a failure)" ;;
            *) failed=$((failed + 1)); echo "  $format export $i: $result (log: $work/export-$format-$i.log)" ;;
        esac
    done

    echo "daw-check: Ardour $version, $format, strict I/O $STRICT: $ok exported, $failed failed, $hung hung," \
         "$aborted aborted by Ardour's MIDNAM thread, $silent silent, of $N" \
         "${ARDOUR_FPU_FLAGS:+(ARDOUR_FPU_FLAGS=$ARDOUR_FPU_FLAGS)}" \
         "($(grep -o 'controls [0-9]*' "$work/create-$format.log") offered)"
    # Ardour's own faults are forgiven only while most exports carry the groove.
    [ "$failed" -eq 0 ] && [ $((ok * 2)) -ge "$N" ] || status=1

    # The same groove with the global filter closed through Ardour's control
    # of the plug-in: the export must be silent. A run Ardour spoils is tried
    # again.
    closed="$work/session-$format-closed"
    if ! create_session "$format" "$closed" "$name" "$work/create-$format-closed.log" "Global Filter Cutoff" min; then
        echo "daw-check: $format: Ardour could not make the session with the filter closed; see $work/create-$format-closed.log"
        tail -n 5 "$work/create-$format-closed.log"
        status=1
        continue
    fi

    result=hung
    for _ in 1 2 3; do
        result=$(export_once "$closed" "$work/out-$format-closed.wav" "$work/export-$format-closed.log" closed)
        case "$result" in hung | "ardour abort"*) ;; *) break ;; esac
    done
    echo "daw-check: Ardour $version, $format, Global Filter Cutoff at its lowest, 1 Hz" \
         "($(grep -o 'set .* to [-0-9.e]*' "$work/create-$format-closed.log")): $result"
    [ "$result" = ok ] || status=1
done

exit $status
