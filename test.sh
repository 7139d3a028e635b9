#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
# Each test program runs as VIRELO_TEST_SHARDS ctest tests (default 4), a few processes per program rather than
# one per test; VIRELO_TEST_SHARDS=0 makes every test its own ctest test, to pick tests by name:
#     VIRELO_TEST_SHARDS=0 ./test.sh -R 'PcmPlayer\.'
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ci-stage
shards=${VIRELO_TEST_SHARDS:-4}
stage "test.sh: packages"
scripts/install-deps
stage "test.sh: configure"
# Line tables only (-g1): stack traces keep file and line, and the build is a third quicker than with full -g.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DVIRELO_TEST_SHARDS="$shards"
stage "test.sh: build"
cmake --build build
stage "test.sh: tests"
# A test that fails is run once more before the run counts as failed: paced audio and threaded tests can miss a
# deadline on a loaded machine. The first failure stays in the output. With shards, scripts/run-gtest-shard
# retries just the failed tests.
repeat=()
[ "$shards" = 0 ] && repeat=(--repeat until-pass:2)
status=0
ctest --test-dir build --output-on-failure "${repeat[@]}" -j"$(nproc)" "$@" || status=$?
stage ""
exit "$status"
