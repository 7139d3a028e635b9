#!/usr/bin/env bash
# Whole playback side by side with MPD: CPU time per second of audio, start-up left out, for a 24-bit 96 kHz FLAC
# played to a 44.1 kHz ALSA device (ALSA's `file` plugin over `null`) with high-quality rate conversion.
#   ours: `virelo-cli play --rate 44100` (High Quality conversion), paced 20x as in cli-play-cpu.sh; start-up is
#         taken out by subtracting a run on a short song from a run on the long one.
#   MPD:  mpd with libsoxr at "very high" quality (one thread) resampling to 44.1 kHz for its ALSA output, which
#         the clockless PCM lets run flat out; CPU time of the mpd process from `play` until it stops.
# Both decode the FLAC with libFLAC. Prints each run and the medians: cpu_ms_per_audio_s and the ratio ours / MPD.
# Usage: bench/player/mpd-side-by-side.sh [BUILD_DIR] [SECONDS] [RUNS]   (needs mpd: apt-get install mpd)
# RATE=96000 plays at the file's own rate (no conversion on either side), which shows what the rest costs.
# SPEED=N paces our output at N times real time (default 20); SPEED=1000 runs it as good as flat out, as MPD's
# output runs on the clockless device.
# On a shared machine pin it: taskset -c 6,7 bench/player/mpd-side-by-side.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
seconds=${2:-600}
runs=${3:-5}
short=10
rate=${RATE:-44100}
speed=${SPEED:-20}
cli="$build/tools/virelo-cli"
PY="${PY:-/usr/bin/python3}"
[ -x "$cli" ] || { echo "build $cli first (cmake --build $build --target virelo-cli)" >&2; exit 1; }
command -v mpd >/dev/null || { echo "mpd is missing (apt-get install mpd)" >&2; exit 1; }

world=$(mktemp -d)
mpd_pid=""
cleanup() {
    [ -n "$mpd_pid" ] && kill "$mpd_pid" 2>/dev/null && wait "$mpd_pid" 2>/dev/null
    rm -rf "$world"
}
trap cleanup EXIT
cat >"$world/asound.conf" <<CONF
pcm.virelo_bench {
  type file
  slave.pcm { type null }
  file "/dev/null"
  format raw
}
CONF
export ALSA_CONFIG_PATH="$world/asound.conf"
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent

# One song of SECONDS seconds in a world of its own (our library plays what its Documents folder holds).
make_world() { # DIR SECONDS
    mkdir -p "$1/data/virelo/Documents/Bench" "$1/config" "$1/cache" "$1/runtime"
    chmod 700 "$1/runtime"
    sox -q -n -r 96000 -b 24 -c 2 "$1/data/virelo/Documents/Bench/tone.flac" synth "$2" sine 1000 sine 1500 vol 0.5
}
make_world "$world/long" "$seconds"
make_world "$world/short" "$short"

ours_cpu() { # DIR: CPU seconds (user + system) of one whole play
    local TIMEFORMAT='%U %S' t
    t=$({ time XDG_DATA_HOME="$1/data" XDG_CONFIG_HOME="$1/config" XDG_CACHE_HOME="$1/cache" \
        XDG_RUNTIME_DIR="$1/runtime" "$cli" play --device virelo_bench --rate "$rate" --speed "$speed" >/dev/null 2>&1; } 2>&1 |
        tail -n 1)
    awk -v t="$t" 'BEGIN { split(t, a, " "); printf "%.4f", a[1] + a[2] }'
}

# MPD: its own configuration, database and socket in the work folder.
mkdir -p "$world/mpd"
cat >"$world/mpd/mpd.conf" <<CONF
music_directory "$world/long/data/virelo/Documents"
db_file "$world/mpd/database"
log_file "$world/mpd/log"
bind_to_address "$world/mpd/socket"
zeroconf_enabled "no"
replaygain "off"
resampler {
  plugin "soxr"
  quality "very high"
  threads "1"
}
audio_output {
  type "alsa"
  name "bench"
  device "virelo_bench"
  mixer_type "none"
  format "$rate:24:2"
}
CONF
mpd --no-daemon "$world/mpd/mpd.conf" >"$world/mpd/stderr" 2>&1 &
mpd_pid=$!

# The MPD protocol over its socket: update the database once, then per run add the song, play it and wait for the
# stop; prints the process's CPU seconds between play and stop.
mpd_runs() { # RUNS
    "$PY" - "$world/mpd/socket" "$mpd_pid" "$1" <<'PYEOF'
import os, socket, sys, time
path, pid, runs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
tick = os.sysconf('SC_CLK_TCK')
for _ in range(200):
    if os.path.exists(path):
        break
    time.sleep(0.05)
s = socket.socket(socket.AF_UNIX)
s.connect(path)
f = s.makefile('rw')
f.readline()  # greeting
def cmd(c):
    f.write(c + '\n'); f.flush()
    out = {}
    while True:
        line = f.readline()
        if not line or line.startswith('OK') or line.startswith('ACK'):
            if line.startswith('ACK'):
                sys.exit('mpd: ' + line.strip())
            return out
        k, _, v = line.rstrip('\n').partition(': ')
        out[k] = v
def cpu():
    fields = open('/proc/%d/stat' % pid).read().rsplit(')', 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick
cmd('update')
while 'updating_db' in cmd('status'):
    time.sleep(0.05)
for _ in range(runs):
    cmd('clear')
    cmd('add "Bench/tone.flac"')
    before = cpu()
    cmd('play 0')
    while cmd('status').get('state') != 'stop':
        time.sleep(0.05)
    print('%.4f' % (cpu() - before))
PYEOF
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ours=()
for _ in $(seq "$runs"); do
    long=$(ours_cpu "$world/long")
    brief=$(ours_cpu "$world/short")
    ms=$(awk -v l="$long" -v b="$brief" -v s="$seconds" -v t="$short" 'BEGIN { printf "%.3f", (l - b) * 1000 / (s - t) }')
    echo "ours run: ${seconds} s song ${long} s CPU, ${short} s song ${brief} s CPU: cpu_ms_per_audio_s=$ms"
    ours+=("$ms")
done
mpd_ms=()
while read -r c; do
    ms=$(awk -v c="$c" -v s="$seconds" 'BEGIN { printf "%.3f", c * 1000 / s }')
    echo "mpd run: ${c} s CPU from play to stop: cpu_ms_per_audio_s=$ms"
    mpd_ms+=("$ms")
done < <(mpd_runs "$runs")
om=$(printf '%s\n' "${ours[@]}" | median)
mm=$(printf '%s\n' "${mpd_ms[@]}" | median)
echo "median cpu_ms_per_audio_s: ours=$om mpd=$mm ratio ours/mpd=$(awk -v a="$om" -v b="$mm" 'BEGIN { printf "%.2f", a / b }')" \
    "(FLAC 24/96 -> $rate Hz, ${seconds} s, ours paced ${speed}x, $runs runs; $(mpd --version | head -n 1))"
