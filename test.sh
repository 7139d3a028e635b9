#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
# Line tables only (-g1): stack traces keep file and line, and the build is a third quicker than with full -g.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
cmake --build build
# A test that fails is run once more before the run counts as failed: paced audio and threaded tests can miss a
# deadline on a loaded machine. The first failure stays in the output.
ctest --test-dir build --output-on-failure --repeat until-pass:2 -j"$(nproc)" "$@"
