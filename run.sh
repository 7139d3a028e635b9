#!/usr/bin/env bash
# Installs what is missing, builds the command-line player and plays: `./run.sh [play options] [PATH...]`
# (see `build/tools/virelo-cli --help`). With an empty library it says where music goes and plays a short demo.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target virelo-cli dsptool

cli=build/tools/virelo-cli
documents="${XDG_DATA_HOME:-$HOME/.local/share}/virelo/Documents"
if [ $# -eq 0 ] || [ "${1#-}" != "$1" ]; then
    songs=$("$cli" library | wc -l)
    only_options=yes
    for arg in "$@"; do
        case "$arg" in -*) ;; *) only_options=no ;; esac
    done
    if [ "$songs" -eq 0 ] && [ "$only_options" = yes ]; then
        echo "Your library is empty: put music files (FLAC, WAV, AIFF, DSF, DSDIFF, MP3, AAC, ALAC...) into"
        echo "    $documents"
        echo "Playing a short demo instead: a 24-bit 96 kHz FLAC and a DSD64 DSF tone."
        demo=$(mktemp -d)
        trap 'rm -rf "$demo"' EXIT
        mkdir -p "$demo/virelo/Documents/Demo"
        sox -q -n -r 96000 -b 24 -c 2 "$demo/virelo/Documents/Demo/01 Tone 96k.flac" \
            synth 3 sine 440 sine 660 vol 0.3 fade 0.05 3 0.2
        sox -q -n -r 88200 -b 24 -c 2 "$demo/tone.wav" synth 3 sine 523.25 sine 784 vol 0.3 fade 0.05 3 0.2
        build/tools/dsptool pcm2dsd --rate 2822400 "$demo/tone.wav" "$demo/virelo/Documents/Demo/02 Tone DSD64.dsf" \
            >/dev/null
        XDG_DATA_HOME="$demo" "$cli" play "$@"
        exit $?
    fi
fi
exec "$cli" play "$@"
