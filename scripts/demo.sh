#!/usr/bin/env bash
# Sets up a fresh machine with what the demo needs, builds what the demo runs and runs the demo
# host against the simulated studio. See usage below.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
self=scripts/demo.sh

usage() {
    cat <<USAGE
Usage: $self [--ble | --bluez] [--help]

Runs the Java demo host against the simulated studio: it finds the radio bridges, selects one,
reads the flash units' settings, changes a unit's flash power and fires its group. First
installs the Debian packages the demo needs (with sudo when not root) and builds what it runs.

  --ble    run the story over the studio's Bluetooth LE bridge instead of its USB bridge
  --bluez  the --ble story through the BlueZ platform layer: the studio's BlueZ face serves the
           bridge as org.bluez on a private D-Bus bus that the demo starts (and stops)
  --help   show this text and exit

Environment:
  KV_STUDIO_SCENARIO=<file>  the studio's scenario (default: studio/default.scenario, built in;
                             its top documents the format)
  KV_STUDIO_CODES=<file>     the studio's code table (default: studio/codes.properties, built in)
  KV_STUDIO_LOG=<file>       appends every report on the studio's wire to the file
  KV_BUILD_DIR=<dir>         build folder (default: build/ in the source tree)
USAGE
}

demo_args=()
for arg in "$@"; do
    case "$arg" in
    -h | --help)
        usage
        exit 0
        ;;
    --ble | --bluez) demo_args+=("$arg") ;;
    *)
        echo "$self: unknown argument '$arg'" >&2
        echo "Try '$self --help'." >&2
        exit 2
        ;;
    esac
done

# shellcheck source=scripts/build-lock.sh
source "$root/scripts/build-lock.sh"
build="${KV_BUILD_DIR:-$root/build}"
kv_check_build_dir "$self" "$build"

"$root/scripts/setup.sh" demo

kv_lock_build "$build"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
# What the demo runs is switched on also in a folder configured without it (by an install
# build, say); a new folder leaves out the tests and benchmarks.
configure=(cmake -S "$root" -B "$build" -DKV_BUILD_JAVA=ON -DKV_BUILD_SIM=ON -DKV_BUILD_DEMO=ON)
if [ ! -f "$build/CMakeCache.txt" ]; then
    configure+=(-G Ninja -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF)
fi
# A folder that has them already is left to the build, which reconfigures when it must.
configured=yes
for option in KV_BUILD_JAVA KV_BUILD_SIM KV_BUILD_DEMO; do
    grep -qx "$option:BOOL=ON" "$build/CMakeCache.txt" 2>/dev/null || configured=no
done
if [ "$configured" = no ]; then
    echo "Configuring the build in $build ..."
    if ! "${configure[@]}" >"$log" 2>&1; then
        cat "$log" >&2
        echo "$self: configuring $build failed (above)" >&2
        exit 1
    fi
fi
# Both BLE bridge libraries: the core loads the one of the (simulated) Windows version.
targets=(KorvaneSoftwareSdk KorvaneSoftwareBleWin10 KorvaneSoftwareBleWin8 kv_sim_hidapi
    kv_sim_bleplatform korvane_demo)
if [[ " ${demo_args[*]-} " == *" --bluez "* ]]; then
    targets+=(kv_sim_bluez_program)
fi
echo "Building the demo: the core library, the BLE bridge libraries of Windows 10 and 8.1, the" \
    "Java classes and the simulated studio (a first build takes a minute) ..."
# Progress in steps of a tenth; the whole output only when the build fails.
show_progress() {
    local shown=-1 line done total tenth
    while IFS= read -r line; do
        printf '%s\n' "$line" >>"$log"
        if [[ "$line" =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
            done="${BASH_REMATCH[1]}" total="${BASH_REMATCH[2]}"
            tenth=$((done * 10 / total))
            if [ "$tenth" -gt "$shown" ]; then
                shown=$tenth
                printf '  %3d%%  step %d of %d\n' $((tenth * 10)) "$done" "$total"
            fi
        elif [[ "$line" == *"no work to do"* ]]; then
            echo "  Up to date."
        fi
    done
}
: >"$log"
if ! cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" 2>&1 | show_progress; then
    cat "$log" >&2
    echo "$self: building the demo in $build failed (above)" >&2
    exit 1
fi
kv_unlock_build
rm -f "$log"
trap - EXIT
exec "$root/demo/run-demo.sh" "$build" "${demo_args[@]}"
