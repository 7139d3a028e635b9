#!/usr/bin/env bash
# CPU time of the whole `virelo-cli play` process per second of audio: a 24-bit 96 kHz FLAC played to a 44.1 kHz
# device (High Quality conversion) into ALSA's `file` plugin over `null`, paced 20x. Start-up (library scan,
# device open, some 0.3 s of CPU for loading the libraries) is included, so a ten-minute song is used.
# Prints one line: cpu_ms_per_audio_s=... (the goal is under 10, i.e. 1 % of one core).
# Usage: bench/player/cli-play-cpu.sh [BUILD_DIR] [SECONDS] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
seconds=${2:-600}
runs=${3:-3}
cli="$build/tools/virelo-cli"
[ -x "$cli" ] || { echo "build $cli first (cmake --build $build --target virelo-cli)" >&2; exit 1; }

world=$(mktemp -d)
trap 'rm -rf "$world"' EXIT
mkdir -p "$world/data/virelo/Documents/Bench" "$world/config" "$world/cache" "$world/runtime"
chmod 700 "$world/runtime"
sox -q -n -r 96000 -b 24 -c 2 "$world/data/virelo/Documents/Bench/tone.flac" \
    synth "$seconds" sine 1000 sine 1500 vol 0.5
cat >"$world/asound.conf" <<CONF
pcm.virelo_bench {
  type file
  slave.pcm { type null }
  file "/dev/null"
  format raw
}
CONF
export XDG_DATA_HOME="$world/data" XDG_CONFIG_HOME="$world/config" XDG_CACHE_HOME="$world/cache"
export XDG_RUNTIME_DIR="$world/runtime" ALSA_CONFIG_PATH="$world/asound.conf"
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent

best=""
TIMEFORMAT='%U %S'
for _ in $(seq "$runs"); do
    cpu=$({ time "$cli" play --device virelo_bench --rate 44100 --speed 20 >/dev/null 2>&1; } 2>&1 | tail -n 1)
    ms=$(awk -v t="$cpu" -v s="$seconds" 'BEGIN { split(t, a, " "); printf "%.3f", (a[1] + a[2]) * 1000 / s }')
    echo "run: cpu_ms_per_audio_s=$ms"
    if [ -z "$best" ] || awk -v a="$ms" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$ms; fi
done
echo "cpu_ms_per_audio_s=$best (best of $runs; FLAC 24/96 -> 44.1 kHz HQ, ${seconds} s at 20x)"
