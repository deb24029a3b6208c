#!/usr/bin/env bash
# Sets up a fresh machine, builds the SDK and runs the demo host against the simulated studio.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KV_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
log="$(mktemp)"
echo "Building the SDK in $build ..."
if ! { cmake -S "$root" -B "$build" -G Ninja && cmake --build "$build" -j"$(nproc)"; } >"$log" 2>&1; then
  cat "$log"; exit 1
fi
rm -f "$log"
exec "$root/demo/run-demo.sh" "$build" "$@"
