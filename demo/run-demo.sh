#!/usr/bin/env bash
# Runs the Java demo host against the simulated studio from a build folder that holds the built
# demo (scripts/demo.sh builds it first; so does any build with KV_BUILD_DEMO on).
#   demo/run-demo.sh <build-dir> [--ble | --bluez | --help]
# With --bluez the --ble story runs over the BlueZ platform layer: the studio's BlueZ face (built
# with the demo) serves its bridge as org.bluez on a private bus that this script starts, and
# stops when the demo ends.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -lt 1 ]; then
    echo "Usage: demo/run-demo.sh <build-dir> [--ble | --bluez | --help]" >&2
    exit 2
fi
build="$1"
shift
paths="$build/demo/demo-paths.sh"
if [ ! -f "$paths" ]; then
    echo "demo/run-demo.sh: $build holds no built demo ($paths is missing); scripts/demo.sh builds it" >&2
    exit 2
fi
bluez=no
arguments=()
for arg in "$@"; do
    if [ "$arg" = --bluez ]; then bluez=yes; else arguments+=("$arg"); fi
done
# shellcheck source=/dev/null
source "$paths"
demo=("$kv_java" -Dkorvane.sdk.library="$kv_library"
    -Dkorvane.studio.codes="${KV_STUDIO_CODES:-$root/studio/codes.properties}"
    -cp "$kv_classpath" com.korvane.demo.DemoHost)
if [ "$bluez" = yes ]; then
    # The simulated hidapi still stands in for the system's; Bluetooth LE goes through the
    # BlueZ layer (found before the studio's drop-in) to the studio's BlueZ face. The story is
    # the --ble one, after a line that names the road and the bus (known once the bus is up).
    export LD_LIBRARY_PATH="$kv_ble_platform_dir:$kv_sim_lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
    # shellcheck disable=SC2016  # expanded by the inner shell, on the private bus
    say_bus='echo "The story goes over BlueZ, on a private D-Bus bus at $DBUS_SYSTEM_BUS_ADDRESS," \
        "where the BlueZ face of the studio serves its Bluetooth LE bridge as org.bluez."'
    exec "$kv_private_bus" --face "$kv_sim_bluez" -- bash -c "$say_bus"'; exec "$@"' \
        run-demo.sh "${demo[@]}" --ble ${arguments[@]+"${arguments[@]}"}
fi
# The simulated studio's hidapi and Bluetooth LE platform stand in for the system's; the
# demo host loads the code table the studio uses.
export LD_LIBRARY_PATH="$kv_sim_lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
exec "${demo[@]}" ${arguments[@]+"${arguments[@]}"}
