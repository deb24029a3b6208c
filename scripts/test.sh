#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs the whole test suite.
#   scripts/test.sh [build-dir] [extra cmake args...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true
"$root/scripts/setup.sh"
# Everything, also in a build directory that the demo's command configured without the tests.
cmake -S "$root" -B "$build" -G Ninja -DKV_BUILD_JAVA=ON -DKV_BUILD_SIM=ON -DKV_BUILD_DEMO=ON \
  -DKV_BUILD_TESTS=ON -DKV_BUILD_BENCH=ON "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" ${KV_CTEST_ARGS:-}
