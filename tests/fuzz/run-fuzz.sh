#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UBSan, and runs each for a bounded
# time on its checked-in seed corpus: kv_fuzz_parser (the answer parser) on corpus/, kv_fuzz_usb
# (the USB road with the worker) on corpus-usb/. New inputs go to scratch directories, so the
# corpora in the repository stay as they are. Exits non-zero on a crash, leak, sanitizer report
# or broken invariant of either target.
#   tests/fuzz/run-fuzz.sh [build-dir] [seconds per target] [extra cmake args...]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build-fuzz}"
seconds="${2:-60}"
shift 2 || shift $# # what is left goes to cmake
"$root/scripts/setup.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DKV_FUZZ=ON -DKV_SANITIZE=address \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" --target kv_fuzz_parser kv_fuzz_usb -j"$(nproc)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
run() { # target, corpus directory
  mkdir -p "$scratch/$1"
  echo "=== $1"
  "$build/tests/fuzz/$1" -max_total_time="$seconds" -max_len=512 -timeout=10 \
    -print_final_stats=1 "$scratch/$1" "$root/tests/fuzz/$2"
}
status=0
run kv_fuzz_parser corpus || status=1
run kv_fuzz_usb corpus-usb || status=1
exit "$status"
