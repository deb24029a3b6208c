#!/usr/bin/env bash
# Sets up a fresh machine, builds the SDK and runs the demo host against the simulated studio.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KV_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j"$(nproc)"
exec "$root/demo/run-demo.sh" "$build" "$@"
