#!/usr/bin/env bash
# Side-by-side comparison of our converters with reference tools on the same generated input:
#   PCM 44.1 kHz -> 96 / 192 kHz: ours (HQ, Light) vs libsoxr at 20-bit ("high") and 28-bit ("very high")
#   precision (soxr_resample.c) and sox rate -h
#   DSD64 -> 176.4 kHz: ours (HQ, the plain fixed class, Light) vs FFmpeg's DSD decoder + soxr (20 and 28 bits)
#   PCM 44.1 kHz -> DSD64 through our modulator (speed)
# Prints speed ratios and THD+N, passband ripple and worst image / alias levels (analyze.py, numpy).
# Everything runs on one thread. Takes about two minutes; not part of ctest. On a shared machine, pin it to idle
# cores (every program it starts inherits the pinning): taskset -c 6,7 bench/compare/run.sh
#
#   bench/compare/run.sh [BUILD_DIR]      (default: build; dsptool is built there when missing)
# Environment: KEEP=1 keeps the work folder; PY overrides the numpy-capable interpreter (/usr/bin/python3).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build}"
PY="${PY:-/usr/bin/python3}"
dsptool="$build/tools/dsptool"

if [ ! -x "$dsptool" ]; then
    cmake --build "$build" --target dsptool
fi
for tool in ffmpeg sox cc; do
    command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (scripts/install-deps)" >&2; exit 1; }
done
"$PY" -c 'import numpy' || { echo "run.sh: $PY has no numpy" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/virelo-compare.XXXXXX")"
if [ "${KEEP:-0}" = 1 ]; then
    echo "work folder: $work"
else
    trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work/log" "$work/out"
: >"$work/timings.txt"

cc -O2 -o "$work/soxr_resample" "$here/soxr_resample.c" -lsoxr
soxr="$work/soxr_resample"

# run KEY CMD...: runs CMD, keeps its output in log/KEY.out and "KEY wall user system" (seconds) in timings.txt.
# Process speeds are taken from user + system CPU time, which a busy machine disturbs less than wall time.
run() {
    local key="$1"
    shift
    local TIMEFORMAT='%R %U %S' times
    times=$({ time "$@" >"$work/log/$key.out" 2>&1; } 2>&1) ||
        { echo "run.sh: failed: $*" >&2; cat "$work/log/$key.out" >&2; exit 1; }
    echo "$key $times" >>"$work/timings.txt"
}

echo "generating signals..."
"$PY" "$here/analyze.py" gen "$work"
in="$work"
out="$work/out"

# DSD64 files made by our modulator: the 997 Hz tone through the whole PCM -> DSD chain (also its speed),
# the probe and multitone sources (already at the DSD rate) through the modulator alone.
echo "PCM -> DSD64..."
run pcm2dsd_speed "$dsptool" pcm2dsd --repeat 2 "$in/pcm_tone997.wav" "$in/dsd997.dsf"
run pcm2dsd_short "$dsptool" pcm2dsd "$in/pcm_tone997_short.wav" "$in/dsdshort.dsf"
run pcm2dsd_probe "$dsptool" pcm2dsd "$in/dsdsrc_probe.wav" "$in/dsdprobe.dsf"
run pcm2dsd_multi "$dsptool" pcm2dsd "$in/dsdsrc_multi.wav" "$in/dsdmulti.dsf"
rm -f "$in/dsdsrc_multi.wav"

echo "PCM 44.1k -> 96k / 192k..."
for rate in 96000 192000; do
    # Kernel time: best of 3 passes inside the program.
    run "hq_${rate}_speed" "$dsptool" hq --rate "$rate" --repeat 3 --no-write "$in/pcm_tone997.wav" x
    run "light_${rate}_speed" "$dsptool" light --rate "$rate" --repeat 3 --no-write "$in/pcm_tone997.wav" x
    run "soxr_${rate}_speed" "$soxr" "$in/pcm_tone997.wav" "$out/scratch.wav" "$rate" 20 3
    run "soxrvhq_${rate}_speed" "$soxr" "$in/pcm_tone997.wav" "$out/scratch.wav" "$rate" 28 3
    # Whole process, reading and writing files: best of 5 runs.
    for _ in 1 2 3 4 5; do
        run "hq_${rate}_wall" "$dsptool" hq --rate "$rate" "$in/pcm_tone997.wav" "$out/hq_${rate}_tone997.wav"
        run "light_${rate}_wall" "$dsptool" light --rate "$rate" "$in/pcm_tone997.wav" "$out/light_${rate}_tone997.wav"
        run "soxr_${rate}_wall" "$soxr" "$in/pcm_tone997.wav" "$out/soxr_${rate}_tone997.wav" "$rate" 20 1
        run "soxrvhq_${rate}_wall" "$soxr" "$in/pcm_tone997.wav" "$out/soxrvhq_${rate}_tone997.wav" "$rate" 28 1
        run "sox_${rate}_wall" sox --single-threaded "$in/pcm_tone997.wav" -e floating-point -b 32 \
            "$out/sox_${rate}_tone997.wav" rate -h "$rate"
    done
    for sig in tone20k multi; do
        run "hq_${rate}_$sig" "$dsptool" hq --rate "$rate" "$in/pcm_$sig.wav" "$out/hq_${rate}_$sig.wav"
        run "light_${rate}_$sig" "$dsptool" light --rate "$rate" "$in/pcm_$sig.wav" "$out/light_${rate}_$sig.wav"
        run "soxr_${rate}_$sig" "$soxr" "$in/pcm_$sig.wav" "$out/soxr_${rate}_$sig.wav" "$rate" 20 1
        run "soxrvhq_${rate}_$sig" "$soxr" "$in/pcm_$sig.wav" "$out/soxrvhq_${rate}_$sig.wav" "$rate" 28 1
        run "sox_${rate}_$sig" sox --single-threaded "$in/pcm_$sig.wav" -e floating-point -b 32 \
            "$out/sox_${rate}_$sig.wav" rate -h "$rate"
    done
done
rm -f "$out/scratch.wav"

echo "DSD64 -> 176.4k..."
ours_dsd() { # TAG ARGS...: our three DSD -> PCM paths
    case "$1" in
    dsdhq) echo hq --rate 176400 ;;
    dsdplain) echo fixed --converter CConverter2_8MHz_To_176_4kHz ;;
    dsdlight) echo light --rate 176400 ;;
    esac
}
ffmpeg_dsd() { # IN OUT [BITS] (OUT "-" discards the output; BITS: soxr precision, default 20)
    local fmt=(-c:a pcm_f32le -f wav -bitexact -map_metadata -1 -y "$2")
    [ "$2" = - ] && fmt=(-f null -)
    ffmpeg -hide_banner -nostdin -loglevel error -threads 1 -filter_threads 1 -i "$1" \
        -af "aresample=176400:resampler=soxr:precision=${3:-20}" "${fmt[@]}"
}
for tag in dsdhq dsdplain dsdlight; do
    # shellcheck disable=SC2046
    run "${tag}_speed" "$dsptool" $(ours_dsd $tag) --repeat 3 --no-write "$in/dsd997.dsf" x
    # Whole process on the 30 s file and on a 0.5 s one (fixed costs: loading, filter design), best of 5 runs.
    for _ in 1 2 3 4 5; do
        # shellcheck disable=SC2046
        run "${tag}_wall" "$dsptool" $(ours_dsd $tag) --no-write "$in/dsd997.dsf" x
        # shellcheck disable=SC2046
        run "${tag}_wallshort" "$dsptool" $(ours_dsd $tag) --no-write "$in/dsdshort.dsf" x
    done
    for sig in dsd997 dsdprobe dsdmulti; do
        # shellcheck disable=SC2046
        run "${tag}_$sig" "$dsptool" $(ours_dsd $tag) "$in/$sig.dsf" "$out/${tag}_$sig.wav"
    done
    # The probe source itself (floats at the DSD rate, no modulator noise): the converter's own alias rejection.
    # shellcheck disable=SC2046
    run "${tag}_floatprobe" "$dsptool" $(ours_dsd $tag) "$in/dsdsrc_probe.wav" "$out/${tag}_floatprobe.wav"
done
rm -f "$in/dsdsrc_probe.wav"
for _ in 1 2 3 4 5; do
    run ffmpeg_wall ffmpeg_dsd "$in/dsd997.dsf" -
    run ffmpeg_wallshort ffmpeg_dsd "$in/dsdshort.dsf" -
    run ffmpegvhq_wall ffmpeg_dsd "$in/dsd997.dsf" - 28
    run ffmpegvhq_wallshort ffmpeg_dsd "$in/dsdshort.dsf" - 28
done
for sig in dsd997 dsdprobe dsdmulti; do
    run "ffmpeg_$sig" ffmpeg_dsd "$in/$sig.dsf" "$out/ffmpeg_$sig.wav"
    run "ffmpegvhq_$sig" ffmpeg_dsd "$in/$sig.dsf" "$out/ffmpegvhq_$sig.wav" 28
done

echo
"$PY" "$here/analyze.py" report "$work"
