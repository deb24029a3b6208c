#!/usr/bin/env bash
# Sets up a fresh machine with what the demo needs, builds the core library, the Java classes
# and the simulated studio (nothing else), and runs the demo host against the studio.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KV_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh" demo
log="$(mktemp)"
echo "Building the SDK's demo in $build ..."
# A new build directory leaves out the tests and benchmarks; one configured before (by
# scripts/test.sh, say) keeps its settings.
configure=(cmake -S "$root" -B "$build" -G Ninja)
if [ ! -f "$build/CMakeCache.txt" ]; then
  configure+=(-DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF)
fi
if ! { "${configure[@]}" &&
       cmake --build "$build" -j"$(nproc)" --target KorvaneSoftwareSdk kv_sim_hidapi korvane_demo
     } >"$log" 2>&1; then
  cat "$log"; exit 1
fi
rm -f "$log"
exec "$root/demo/run-demo.sh" "$build" "$@"
