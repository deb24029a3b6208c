#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs the whole test suite. See usage below.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
self=scripts/test.sh

usage() {
    cat <<USAGE
Usage: $self [--help] [build-dir] [-D<var>=<value>...]

Installs the Debian packages the build needs (with sudo when not root), builds everything (all
KV_BUILD_* options on) in build-dir (default: build/ in the source tree) and runs the whole
test suite there. -D arguments go to cmake, e.g. -DKV_WERROR=ON or -DKV_SANITIZE=address.

  --help   show this text and exit

Environment:
  KV_CTEST_ARGS="<args>"   more arguments for ctest, e.g. "-LE java" or "-R demo"
USAGE
}

for arg in "$@"; do
    if [ "$arg" = --help ] || [ "$arg" = -h ]; then
        usage
        exit 0
    fi
done
build="$root/build"
if [ $# -gt 0 ] && [[ "$1" != -* ]]; then
    build="$1"
    shift
fi
for arg in "$@"; do
    if [[ "$arg" != -D?* ]]; then
        echo "$self: '$arg' is not a -D<var>=<value> cmake argument (only the first argument may be the build folder)" >&2
        echo "Try '$self --help'." >&2
        exit 2
    fi
done
# shellcheck source=scripts/build-lock.sh
source "$root/scripts/build-lock.sh"
kv_check_build_dir "$self" "$build"

"$root/scripts/setup.sh"
kv_lock_build "$build"
# Everything, also in a build folder that the demo's command configured without the tests.
generator=()
if [ ! -f "$build/CMakeCache.txt" ]; then
    generator=(-G Ninja)
fi
echo "Configuring the build in $build ..."
cmake -S "$root" -B "$build" "${generator[@]}" -DKV_BUILD_JAVA=ON -DKV_BUILD_SIM=ON \
    -DKV_BUILD_DEMO=ON -DKV_BUILD_TESTS=ON -DKV_BUILD_BENCH=ON "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
kv_unlock_build
# shellcheck disable=SC2086  # KV_CTEST_ARGS holds several words
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" ${KV_CTEST_ARGS:-}
