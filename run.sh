#!/usr/bin/env bash
# Installs what is missing, builds like ./test.sh and opens the player's window: `./run.sh [FILE|FOLDER...]` (the
# files and folders are copied into the library). Without a display (neither DISPLAY nor WAYLAND_DISPLAY) it says
# so and plays with the command-line player instead: `./run.sh [play options] [PATH...]` (see
# `build/tools/virelo-cli --help`). With an empty library it says where music goes and puts two generated demo
# songs into a "Demo" folder there. The watch remote, build/watch/virelo-watch, is built too.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")

# Whether build/ is configured with Ninja and these options already (./test.sh configures it so too).
configured_with() {
    local cache=build/CMakeCache.txt option name
    [ -f build/build.ninja ] && [ -f "$cache" ] && grep -qxF 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache" || return 1
    for option in "$@"; do
        option=${option#-D}
        name=${option%%=*}
        [ "$(grep -m1 "^$name:" "$cache" | cut -d= -f2-)" = "${option#*=}" ] || return 1
    done
}

# Configured only when the build folder is new or configured otherwise: once it is, the build tool runs CMake again
# by itself when a build file changed.
if ! configured_with "${options[@]}"; then
    cmake -S . -B build -G Ninja "${options[@]}" >/dev/null
fi
cmake --build build --target virelo virelo-cli virelo-watch dsptool

cli=build/tools/virelo-cli
app=build/app/main/virelo
documents="${XDG_DATA_HOME:-$HOME/.local/share}/virelo/Documents"

# Song paths among the arguments (options that take a value skip it).
paths=0
expect_value=no
for arg in "$@"; do
    if [ "$expect_value" = yes ]; then expect_value=no; continue; fi
    case "$arg" in
        --device | --rate | --volume | --speed) expect_value=yes ;;
        -*) ;;
        *) paths=$((paths + 1)) ;;
    esac
done

if [ "$paths" -eq 0 ] && [ "$("$cli" library | wc -l)" -eq 0 ]; then
    echo "Your library is empty: put music files (FLAC, WAV, AIFF, DSF, DSDIFF, MP3, AAC, ALAC...) into"
    echo "    $documents"
    echo "Adding two demo songs to $documents/Demo: a 24-bit 96 kHz FLAC and a DSD64 DSF tone."
    demo="$documents/Demo"
    mkdir -p "$demo"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    # Written beside the library first and moved in whole, so the library never sees a half-written song.
    sox -q -n -r 96000 -b 24 -c 2 "$work/01 Tone 96k.flac" synth 3 sine 440 sine 660 vol 0.3 fade 0.05 3 0.2
    sox -q -n -r 88200 -b 24 -c 2 "$work/tone.wav" synth 3 sine 523.25 sine 784 vol 0.3 fade 0.05 3 0.2
    build/tools/dsptool pcm2dsd --rate 2822400 "$work/tone.wav" "$work/02 Tone DSD64.dsf" >/dev/null
    for song in "01 Tone 96k.flac" "02 Tone DSD64.dsf"; do
        [ -e "$demo/$song" ] || mv "$work/$song" "$demo/$song"
    done
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): playing with the command-line player instead."
    exec "$cli" play "$@"
fi
exec "$app" "$@"
