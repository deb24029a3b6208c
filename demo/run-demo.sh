#!/usr/bin/env bash
# Builds what the demo needs (when missing or out of date) and runs the Java demo host against
# the simulated studio.
#   demo/run-demo.sh [build-dir] [demo arguments...]
# With --bluez the --ble story runs over the BlueZ platform layer: the studio's BlueZ face serves
# its bridge as org.bluez on a private bus that this script starts (and stops) for the demo.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${KV_BUILD_DIR:-$root/build}}"
shift || true

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF >/dev/null
fi
bluez=no
arguments=()
for arg in "$@"; do
  if [ "$arg" = --bluez ]; then bluez=yes; else arguments+=("$arg"); fi
done
targets=(KorvaneSoftwareSdk KorvaneSoftwareBleWin10 kv_sim_hidapi kv_sim_bleplatform korvane_demo)
if [ "$bluez" = yes ]; then targets+=(kv_sim_bluez_program); fi
cmake --build "$build" --target "${targets[@]}" >/dev/null

# shellcheck source=/dev/null
source "$build/demo/demo-paths.sh"
demo=("$kv_java" -Dkorvane.sdk.library="$kv_library"
  -Dkorvane.studio.codes="$root/studio/codes.properties"
  -cp "$kv_classpath" com.korvane.demo.DemoHost)
if [ "$bluez" = yes ]; then
  # The simulated hidapi still stands in for the system's; Bluetooth LE goes through the BlueZ
  # layer to the studio's BlueZ face.
  export LD_LIBRARY_PATH="$kv_ble_platform_dir:$kv_sim_lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
  exec "$kv_private_bus" --face "$kv_sim_bluez" -- "${demo[@]}" --ble ${arguments[@]+"${arguments[@]}"}
fi
# The simulated studio's hidapi and Bluetooth LE platform stand in for the system's.
export LD_LIBRARY_PATH="$kv_sim_lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
exec "${demo[@]}" ${arguments[@]+"${arguments[@]}"}
