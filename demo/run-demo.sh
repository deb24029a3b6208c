#!/usr/bin/env bash
# Builds what the demo needs (when missing or out of date) and runs the Java demo host against
# the simulated studio.
#   demo/run-demo.sh [build-dir] [demo arguments...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${KV_BUILD_DIR:-$root/build}}"
shift || true

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target KorvaneSoftwareSdk KorvaneSoftwareBleWin10 kv_sim_hidapi \
  kv_sim_bleplatform korvane_demo >/dev/null

# shellcheck source=/dev/null
source "$build/demo/demo-paths.sh"
# The simulated studio's hidapi and Bluetooth LE platform stand in for the system's.
export LD_LIBRARY_PATH="$kv_sim_lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
exec "$kv_java" -Dkorvane.sdk.library="$kv_library" \
  -Dkorvane.studio.codes="$root/studio/codes.properties" \
  -cp "$kv_classpath" com.korvane.demo.DemoHost "$@"
